#include "persons/ui/PersonGroupsUi.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "persons/PersonGroups.h"
#include "persons/ui/PersonsUiParts.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/RoundedCard.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using JsonFields::textOf;

namespace PersonsUi {

namespace {

QString chipStyle(bool selected) {
    const QColor accent = _personsTone();
    QColor tint = accent;
    tint.setAlpha(36);
    return selected ? QStringLiteral("QPushButton { color: %1; background: %2; border: 1.5px solid %1; border-radius: "
                                     "16px; padding: 6px 12px; font-weight: bold; }")
                          .arg(accent.name(), tint.name(QColor::HexArgb))
                    : QStringLiteral("QPushButton { border: 1px solid #9E9E9E; border-radius: 16px; padding: 6px "
                                     "12px; background: transparent; }");
}

} // namespace

std::vector<std::pair<QString, QString>> _groupEntries() {
    std::vector<std::pair<QString, QString>> entries{{QString::fromLatin1(PersonGroups::allKey), QStringLiteral("همه")}};
    for (const auto& [key, group] : PersonGroups::listedGroups(Database::personCTRL().get("PersonsGroup"))) {
        const QString name = textOf(group, "Name");
        entries.emplace_back(QString::fromStdString(key), name.isEmpty() ? QString::fromStdString(key) : name);
    }
    return entries;
}

_GroupChipsBar::_GroupChipsBar(const QString& selected, std::function<void(QString)> onTap,
                               std::function<void(int, int)> onReorder, QWidget* parent)
    : QWidget(parent), m_onReorder(std::move(onReorder)), m_hold(new QTimer(this)) {
    m_hold->setSingleShot(true);
    m_hold->setInterval(kHoldMs);
    connect(m_hold, &QTimer::timeout, this, [this] {
        m_from = m_pressed;
        if (m_from > 0) m_chips[m_from]->setDown(false);
    });
    setObjectName(QStringLiteral("groupChips"));
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const JsonHold persons = Database::personCTRL().view("PersonsList");
    for (const auto& [key, name] : _groupEntries()) {
        const int count = PersonGroups::_countForGroup(persons, key);
        auto* chip = new QPushButton(name + QStringLiteral("  ") + AmountText::formatNumber(count));
        chip->setObjectName(QStringLiteral("chip-") + key);
        chip->setStyleSheet(chipStyle(key == selected));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [onTap, key = key] { onTap(key); });
        chip->installEventFilter(this);
        m_chips << chip;
        row->addWidget(chip);
    }
    row->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(strip);
    scroll->setFixedHeight(50);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

int _GroupChipsBar::chipAt(const QPoint& global) const {
    for (int i = 0; i < m_chips.size(); ++i)
        if (m_chips[i]->rect().contains(m_chips[i]->mapFromGlobal(global))) return i;
    return -1;
}

bool _GroupChipsBar::eventFilter(QObject* watched, QEvent* event) {
    const int index = int(m_chips.indexOf(static_cast<QPushButton*>(watched)));
    if (index < 0) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // "All" never moves.
        m_pressed = index;
        if (index > 0) m_hold->start();
        break;
    case QEvent::ContextMenu:
        if (index > 0) m_from = index;
        return true;
    case QEvent::MouseButtonRelease: {
        m_hold->stop();
        if (m_from < 0) break;
        const int from = m_from;
        m_from = -1;
        const int to = chipAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        if (to >= 0 && to != from && m_onReorder) {
            // Reported after the release is handled: the bar is drawn anew.
            QMetaObject::invokeMethod(this, [reorder = m_onReorder, from, to] { reorder(from, to); },
                                      Qt::QueuedConnection);
        }
        static_cast<QPushButton*>(watched)->setDown(false);
        return true; // a drop is no tap
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the manager ----

namespace {

class GroupManager final : public QWidget {
  public:
    GroupManager(std::function<void(QString)> onDeleted) : m_onDeleted(std::move(onDeleted)) {
        setObjectName(QStringLiteral("groupManager"));
        setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        m_count = TextBuilders::mutedText(QString(), 12, 1);
        m_count->setObjectName(QStringLiteral("groupCount"));
        column->addWidget(m_count);
        auto* addRow = new QHBoxLayout;
        m_field = new QLineEdit;
        m_field->setObjectName(QStringLiteral("newGroup"));
        m_field->setPlaceholderText(QStringLiteral("نام گروه جدید، مثلاً «مشتریان عمده»"));
        addRow->addWidget(m_field, 1);
        QPushButton* add = ButtonBuilders::filledButton(QStringLiteral("افزودن"), QColor::fromRgba(kFilled));
        add->setObjectName(QStringLiteral("createGroup"));
        addRow->addWidget(add);
        column->addLayout(addRow);
        connect(add, &QPushButton::clicked, this, [this] { _create(); });
        connect(m_field, &QLineEdit::returnPressed, this, [this] { _create(); });
        m_rows = new QVBoxLayout;
        m_rows->setSpacing(6);
        column->addLayout(m_rows);
        column->addStretch(1);
        connect(&Database::personCTRL(), &DataController::changed, this, [this] { refresh(); });
        refresh();
    }

    QCoro::Task<void> _create() {
        const QString name = m_field->text().trimmed();
        if (name.isEmpty()) co_return;
        const QPointer<GroupManager> self(this);
        QCoro::Task<PersonGroups::Created> creating = PersonGroups::create(name);
        const PersonGroups::Created created = co_await std::move(creating);
        if (!self) co_return;
        if (created.result == PersonGroups::CreateResult::duplicate) {
            GlassToast::showGlassToast(QStringLiteral("گروه «") + name + QStringLiteral("» از قبل وجود دارد"),
                                       {.caption = QStringLiteral("تکراری"), .context = self, .kind = GlassToastKind::warning});
            co_return;
        }
        // A refused group keeps its typed name for another try.
        const bool refused = created.outcome && self->warnIfNotStored(*created.outcome);
        if (created.result == PersonGroups::CreateResult::created && !refused) self->m_field->clear();
        self->refresh();
    }

    // Says why a write was not stored; true when nothing changed at all.
    bool warnIfNotStored(const WriteOutcome& outcome) {
        if (outcome.isDone()) return false;
        GlassToast::showGlassToast(outcome.reason, {.caption = QStringLiteral("ذخیره نشد"), .context = this,
                                                    .kind = GlassToastKind::warning});
        return outcome.status == WriteOutcome::Status::refused;
    }

    QCoro::Task<void> _rename(QString tag, QString current) {
        const QPointer<GroupManager> self(this);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        auto* field = new QLineEdit(current);
        field->setObjectName(QStringLiteral("renameField"));
        column->addWidget(field);
        QPointer<QLineEdit> typed(field);
        QString text;
        QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), _personsTone());
        QPushButton* save = AppDialogShell::filledButton(QStringLiteral("ذخیره"), QColor::fromRgba(kFilled));
        save->setObjectName(QStringLiteral("renameSave"));
        connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body, QVariant(false)); });
        connect(save, &QPushButton::clicked, body, [body, typed, &text] {
            if (typed) text = typed->text().trimmed();
            AppDialog::close(body, QVariant(true));
        });
        QCoro::Task<std::optional<bool>> shown = AppDialog::showAppDialog<bool>(
            this, _personsTone(), Glyphs::edit, QStringLiteral("تغییر نام گروه"), body,
            {.subtitle = current, .actions = {cancel, save}, .maxWidth = 420});
        const std::optional<bool> answer = co_await std::move(shown);
        if (!self || !answer || !*answer) co_return;
        QCoro::Task<std::optional<WriteOutcome>> renaming = PersonGroups::rename(tag, current, text);
        const std::optional<WriteOutcome> renamed = co_await std::move(renaming);
        if (self && renamed) self->warnIfNotStored(*renamed);
    }

    QCoro::Task<void> _delete(QString tag, QString name) {
        const QPointer<GroupManager> self(this);
        const int members = PersonGroups::_countForGroup(Database::personCTRL().view("PersonsList"), tag);
        const QString message =
            members == 0 ? QStringLiteral("گروه «") + name + QStringLiteral("» حذف شود؟")
                         : QStringLiteral("گروه «") + name + QStringLiteral("» حذف شود؟ ") +
                               AmountText::formatNumber(members) +
                               QStringLiteral(" نفر عضو این گروه‌اند و بدون گروه می‌شوند؛ خودِ اشخاص حذف نمی‌شوند.");
        QCoro::Task<bool> asking =
            AppDialog::showConfirmDialog(this, _personsTone(), Glyphs::deleteIcon, QStringLiteral("حذف گروه"), message,
                                         QStringLiteral("حذف گروه"), {.danger = true});
        const bool confirmed = co_await std::move(asking);
        if (!self || !confirmed) co_return;
        QCoro::Task<WriteOutcome> removing = PersonGroups::remove(tag);
        const WriteOutcome removed = co_await std::move(removing);
        if (!self) co_return;
        if (self->warnIfNotStored(removed)) co_return;
        if (self->m_onDeleted) self->m_onDeleted(tag);
        self->refresh();
    }

  private:
    void refresh() {
        PageKit::clearLayout(m_rows);
        const JsonHold persons = Database::personCTRL().view("PersonsList");
        const auto groups = PersonGroups::listedGroups(Database::personCTRL().get("PersonsGroup"));
        m_count->setText(QStringLiteral("تعداد گروه: ") + AmountText::formatNumber(static_cast<long long>(groups.size())));
        if (groups.empty()) {
            TextBlock* none = TextBuilders::mutedText(QStringLiteral("هنوز گروهی ساخته نشده"), 12.5);
            none->setObjectName(QStringLiteral("noGroups"));
            m_rows->addWidget(none);
            return;
        }
        int position = 0;
        for (const auto& [keyStd, group] : groups) {
            const QString key = QString::fromStdString(keyStd);
            QString name = textOf(group, "Name");
            if (name.isEmpty()) name = key;
            auto* row = new RoundedCard;
            row->setObjectName(QStringLiteral("groupRow-") + key);
            auto* line = new QHBoxLayout;
            line->addWidget(TextBuilders::mutedText(AmountText::formatNumber(++position), 12, 1));
            line->addWidget(TextBuilders::text(name, 14, QFont::Medium, 1), 1);
            line->addWidget(TextBuilders::mutedText(
                AmountText::formatNumber(PersonGroups::_countForGroup(persons, key)) + QStringLiteral(" نفر"), 12, 1));
            QAbstractButton* rename =
                ButtonBuilders::iconButton(Glyphs::edit, QStringLiteral("تغییر نام"), [] { return _personsTone(); });
            rename->setObjectName(QStringLiteral("rename-") + key);
            connect(rename, &QAbstractButton::clicked, this, [this, key, name] { _rename(key, name); });
            QAbstractButton* remove =
                ButtonBuilders::iconButton(Glyphs::deleteIcon, QStringLiteral("حذف گروه"), [] { return PersonsUi::personsTones().outflow(); });
            remove->setObjectName(QStringLiteral("deleteGroup-") + key);
            connect(remove, &QAbstractButton::clicked, this, [this, key, name] { _delete(key, name); });
            line->addWidget(rename);
            line->addWidget(remove);
            row->body()->addLayout(line);
            m_rows->addWidget(row);
        }
    }

    std::function<void(QString)> m_onDeleted;
    TextBlock* m_count = nullptr;
    QLineEdit* m_field = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace

QCoro::Task<void> showPersonGroupsDialog(QWidget* context, std::function<void(QString)> onDeleted) {
    auto* manager = new GroupManager(std::move(onDeleted));
    QPushButton* close = AppDialogShell::textButton(QStringLiteral("بستن"), _personsTone());
    close->setObjectName(QStringLiteral("managerClose"));
    QObject::connect(close, &QPushButton::clicked, manager, [manager] { AppDialog::close(manager); });
    QCoro::Task<std::optional<QVariant>> shown = AppDialog::showAppDialog(
        context, _personsTone(), Glyphs::group, QStringLiteral("مدیریت گروه‌ها"), manager,
        {.subtitle = QStringLiteral("گروه‌ها برای دستهبندی و فیلتر اشخاص — ترتیب را با کشیدن تغییر دهید"),
         .actions = {close},
         .maxWidth = 560});
    co_await std::move(shown);
}

QCoro::Task<std::optional<QString>> askMoveGroup(QWidget* context, int selectedCount) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("moveGroup"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto chosen = std::make_shared<QString>(QStringLiteral("__none__"));
    QList<QPushButton*> options;
    std::vector<std::pair<QString, QString>> entries{{QString(), QStringLiteral("بدون گروه")}};
    for (const auto& entry : _groupEntries())
        if (entry.first != QLatin1String(PersonGroups::allKey)) entries.push_back(entry);
    for (const auto& [key, name] : entries) {
        auto* option = new QPushButton(name);
        option->setObjectName(key.isEmpty() ? QStringLiteral("move-none") : QStringLiteral("move-") + key);
        option->setStyleSheet(chipStyle(false));
        options << option;
        column->addWidget(option);
        QObject::connect(option, &QPushButton::clicked, body, [chosen, key = key, option] {
            *chosen = key;
            for (QPushButton* other : option->parentWidget()->findChildren<QPushButton*>())
                if (other->objectName().startsWith(QStringLiteral("move-"))) other->setStyleSheet(chipStyle(other == option));
        });
    }
    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), _personsTone());
    QPushButton* apply = AppDialogShell::filledButton(QStringLiteral("اعمال"), QColor::fromRgba(kFilled));
    apply->setObjectName(QStringLiteral("moveApply"));
    QObject::connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body, QVariant(false)); });
    QObject::connect(apply, &QPushButton::clicked, body, [body] { AppDialog::close(body, QVariant(true)); });
    QCoro::Task<std::optional<bool>> shown = AppDialog::showAppDialog<bool>(
        context, _personsTone(), Glyphs::group, QStringLiteral("تغییر گروه"), body,
        {.subtitle = QString::number(selectedCount) + QStringLiteral(" نفر انتخاب شده"),
         .actions = {cancel, apply},
         .maxWidth = 440});
    const std::optional<bool> answer = co_await std::move(shown);
    std::optional<QString> result;
    if (answer && *answer && *chosen != QStringLiteral("__none__")) result = *chosen;
    co_return result;
}

} // namespace PersonsUi

#include "moc_PersonGroupsUi.cpp"
