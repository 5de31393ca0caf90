#include "expenses/ui/ExpenceCategoryManager.h"

#include "accounts/ui/AccountsUi.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "expenses/ExpenceCatalogue.h"
#include "expenses/ExpenceRecords.h"
#include "expenses/ui/ExpencesUi.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/IconBox.h"
#include "widgets/PageKit.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The manager draws in the light-theme accent in both themes.
QColor accent() { return QColor::fromRgba(ExpenceRecords::kToneLight); }
QColor managerTitle() { return ExpencesUi::dark() ? QColor::fromRgba(0xFFF0D28C) : accent(); }

} // namespace

ExpenceCategoryManager::ExpenceCategoryManager(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExpenceCategoryManager"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(ExpencesUi::titleBar(this, QStringLiteral("مدیریت دسته‌ها و آیتم‌ها"), ExpencesUi::kCategory,
                                         &managerTitle, 40));
    auto* holder = new QWidget;
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(0, 0, 0, 0);
    page->addWidget(holder, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 14);
    QPushButton* add = ButtonBuilders::filledButton(QStringLiteral("دسته جدید"), accent());
    add->setObjectName(QStringLiteral("newCategory"));
    add->setIcon(AccountsUi::glyphIcon(ExpencesUi::kAdd, Qt::white));
    connect(add, &QPushButton::clicked, this, [this] {
        _showTextDialog([](QString name) { ExpenceCatalogue::addCategory(name); }, QStringLiteral("دسته جدید"));
    });
    bottom->addStretch(1);
    bottom->addWidget(add);
    page->addLayout(bottom);
    connect(&Database::expenceCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String(ExpenceRecords::kGroupsKey)) rebuild();
    });
    // The cards take the surface of the theme in force.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { rebuild(); });
    rebuild();
}

void ExpenceCategoryManager::setExpanded(const QString& tag, bool open) {
    m_open.removeAll(tag);
    if (open) m_open << tag;
    rebuild();
}

void ExpenceCategoryManager::rebuild() {
    PageKit::clearLayout(m_body);
    const Json& groups = ExpenceCatalogue::groups();
    if (!groups.is_object() || groups.empty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("emptyState"));
        auto* column = new QVBoxLayout(empty);
        column->addStretch(1);
        column->addWidget(new IconBox(ExpencesUi::kCategory, ExpencesUi::muted(), {.box = 72, .glyphSize = 64}), 0,
                          Qt::AlignHCenter);
        TextBlock* text = TextBuilders::mutedText(QStringLiteral("هنوز دسته‌ای تعریف نشده است"), 15, 1);
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addStretch(1);
        m_body->addWidget(empty);
        return;
    }
    PageKit::Column column = AccountsUi::fullColumn(760);
    column.scroll->setObjectName(QStringLiteral("categories"));
    column.layout->setSpacing(10);
    for (const auto& [key, entry] : groups.items()) column.layout->addWidget(card(QString::fromStdString(key), entry));
    // Room under the last card for the floating button.
    column.layout->addSpacing(72);
    column.layout->addStretch(1);
    m_body->addWidget(column.scroll);
}

QWidget* ExpenceCategoryManager::card(const QString& tag, const Json& entry) {
    const QColor tone = accent();
    const QString name = JsonFields::anyTextOf(entry, "Name");
    const Json& items = JsonFields::field(entry, "Items");
    const std::size_t count = items.is_array() ? items.size() : 0;
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("category-") + tag);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                             .arg(frame->objectName(), AppTheme::current().surface().name(QColor::HexArgb),
                                  ElementStyle::hexWithAlpha(tone, 70)));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 10);
    auto* head = new QHBoxLayout;
    const bool open = m_open.contains(tag);
    QAbstractButton* expand = ButtonBuilders::iconButton(open ? 0xE5CE : 0xE5CF, open ? QStringLiteral("بستن")
                                                                                    : QStringLiteral("باز کردن"),
                                                         [] { return ExpencesUi::muted(); });
    expand->setObjectName(QStringLiteral("expand"));
    connect(expand, &QAbstractButton::clicked, this, [this, tag, open] { setExpanded(tag, !open); });
    head->addWidget(new IconBox(ExpencesUi::kCategory, tone, {.box = 38, .glyphSize = 22, .tintAlpha = 40, .radius = 19}));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    TextBlock* title = TextBuilders::text(name, 15, QFont::Bold, 1);
    title->setObjectName(QStringLiteral("name"));
    names->addWidget(title);
    TextBlock* sub = TextBuilders::mutedText(QString::number(count) + QStringLiteral(" آیتم"), 12, 1);
    sub->setObjectName(QStringLiteral("count"));
    names->addWidget(sub);
    head->addLayout(names, 1);
    QAbstractButton* rename =
        ButtonBuilders::iconButton(ExpencesUi::kEdit, QStringLiteral("تغییر نام"), [] { return QColor(0xFF1E88E5); });
    rename->setObjectName(QStringLiteral("rename"));
    connect(rename, &QAbstractButton::clicked, this, [this, tag, name] {
        _showTextDialog([this, tag](QString typed) { _answerChange(ExpenceCatalogue::renameCategory(tag, typed)); },
                        QStringLiteral("تغییر نام دسته"), name);
    });
    QAbstractButton* remove =
        ButtonBuilders::iconButton(ExpencesUi::kDelete, QStringLiteral("حذف دسته"), [] { return ExpencesUi::outflow(); });
    remove->setObjectName(QStringLiteral("delete"));
    connect(remove, &QAbstractButton::clicked, this, [this, tag, name] { _deleteCategory(tag, name); });
    head->addWidget(rename);
    head->addWidget(remove);
    head->addWidget(expand);
    column->addLayout(head);
    if (!open) return frame;
    if (items.is_array())
        for (const Json& item : items) {
            const QString itemTag = JsonFields::anyTextOf(item, "Tag");
            auto* row = new QHBoxLayout;
            row->setContentsMargins(40, 0, 0, 0);
            row->addWidget(new IconBox(ExpencesUi::kItem, ExpencesUi::muted(), {.box = 18, .glyphSize = 16}));
            TextBlock* itemName = TextBuilders::text(JsonFields::anyTextOf(item, "Name"), 13, std::nullopt, 1);
            itemName->setObjectName(QStringLiteral("item"));
            row->addWidget(itemName, 1);
            QAbstractButton* drop = ButtonBuilders::iconButton(ExpencesUi::kDelete, QStringLiteral("حذف آیتم"),
                                                               [] { return ExpencesUi::outflow(); });
            drop->setObjectName(QStringLiteral("deleteItem-") + itemTag);
            connect(drop, &QAbstractButton::clicked, this,
                    [this, tag, itemTag] { _answerChange(ExpenceCatalogue::deleteItem(tag, itemTag)); });
            row->addWidget(drop);
            column->addLayout(row);
        }
    QPushButton* addItem = ButtonBuilders::textButton(QStringLiteral("افزودن آیتم"), tone);
    addItem->setObjectName(QStringLiteral("addItem"));
    addItem->setIcon(AccountsUi::glyphIcon(ExpencesUi::kAdd, tone));
    connect(addItem, &QPushButton::clicked, this, [this, tag, name] {
        _showTextDialog([tag](QString typed) { ExpenceCatalogue::addItem(tag, typed); },
                        QStringLiteral("آیتم جدید در «") + name + QStringLiteral("»"));
    });
    column->addWidget(addItem, 0, Qt::AlignLeading);
    return frame;
}

void ExpenceCategoryManager::_showTextDialog(std::function<void(QString)> onSave, const QString& title,
                                             const QString& initial) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit(initial);
    field->setObjectName(QStringLiteral("text"));
    field->setLayoutDirection(Qt::RightToLeft);
    field->setMinimumHeight(40);
    column->addWidget(field);
    TextBlock* error = TextBuilders::text(QString(), 12, std::nullopt, 2);
    error->setObjectName(QStringLiteral("error"));
    error->setColor(AppTheme::current().error());
    error->hide();
    column->addWidget(error);
    connect(field, &QLineEdit::textEdited, error, [error] { error->hide(); });
    QPushButton* cancel = ButtonBuilders::textButton(QStringLiteral("انصراف"), accent());
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* save = ButtonBuilders::filledButton(QStringLiteral("ذخیره"), accent());
    save->setObjectName(QStringLiteral("save"));
    // Enter belongs to the field (it saves); a dialog's default button
    // would otherwise take it and cancel.
    cancel->setAutoDefault(false);
    save->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body); });
    const auto submit = [body, field, error, onSave] {
        const QString typed = field->text();
        if (typed.trimmed().isEmpty()) {
            // A blank name is never stored; the dialog stays for one.
            error->setText(QStringLiteral("نام را وارد کنید"));
            error->show();
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
        AppDialog::close(body);
        onSave(typed);
    };
    connect(save, &QPushButton::clicked, body, submit);
    connect(field, &QLineEdit::returnPressed, body, submit);
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    AppDialogShellOptions options;
    options.actions = {cancel, save};
    options.maxWidth = 420;
    AppDialog::showAppDialog(this, accent(), ExpencesUi::kCategory, title, body, options);
}

QCoro::Task<void> ExpenceCategoryManager::_deleteCategory(QString tag, QString name) {
    QPointer<ExpenceCategoryManager> self(this);
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asking = AppDialog::showConfirmDialog(this, accent(), ExpencesUi::kDelete, QStringLiteral("حذف دسته"),
                                                            ExpenceCatalogue::deleteCategoryQuestion(name),
                                                            QStringLiteral("حذف"), options);
    const bool yes = co_await std::move(asking);
    if (!yes || !self) co_return;
    co_await self->_answerChange(ExpenceCatalogue::deleteCategory(tag));
}

QCoro::Task<void> ExpenceCategoryManager::_answerChange(QCoro::Task<std::optional<WriteOutcome>> change) {
    QPointer<ExpenceCategoryManager> self(this);
    const std::optional<WriteOutcome> outcome = co_await std::move(change);
    if (!self || !outcome || outcome->isDone()) co_return;
    GlassToast::showGlassToast(outcome->reason.isEmpty() ? QStringLiteral("ذخیره نشد") : outcome->reason,
                               {.caption = QStringLiteral("ذخیره نشد"), .context = self.data(),
                                .kind = GlassToastKind::error});
}

#include "moc_ExpenceCategoryManager.cpp"
