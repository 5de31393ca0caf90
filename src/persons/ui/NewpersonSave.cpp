// Saving and deleting the person from the form: the record as typed, the
// identifier checks, the question over a record changed elsewhere, the
// toasts of each outcome, and the group added from the form.
#include "persons/ui/Newperson.h"

#include "persons/ui/NewpersonParts.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/SharedBooks.h"
#include "core/Tags.h"
#include "persons/PersonsService.h"
#include "persons/ui/PersonsUiParts.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/StaleRecordDialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using JsonFields::textOf;
using PersonRecord::IdStatus;
using namespace PersonsUi;
namespace {
using NewpersonUi::labelled;
using NewpersonUi::listKey;
} // namespace

Json Newperson::formValues() const {
    Json form = Json::object();
    const QString idText = AmountText::normalizeNumbers(m_id->text().trimmed());
    bool ok = false;
    const long long number = idText.toLongLong(&ok);
    form["ID"] = ok ? number : PersonRecord::_nextPersonId(Database::personCTRL().view("PersonsList"));
    form["Name"] = m_name->text().trimmed().toStdString();
    form["Family"] = m_family->text().trimmed().toStdString();
    form["ParentName"] = m_parentShown ? m_parent->text().trimmed().toStdString() : std::string();
    form["GroupTag"] = m_group.toStdString();
    const double value = amount();
    form["StartBalance"] = m_creditor && value != 0 ? -value : value;
    form["StartBalanceCurrency"] = m_unit.toStdString();
    for (int kind = 0; kind < kListCount; ++kind) {
        Json items = Json::array();
        for (const _Entry& line : m_lists[kind].entries) {
            const QString text = line.text().trimmed();
            if (!text.isEmpty()) items.push_back(text.toStdString());
        }
        form[listKey(ListKind(kind)).toStdString()] = std::move(items);
    }
    Json banks = Json::array();
    for (const _BankEntry& entry : m_banks) {
        Json account = Json::object();
        for (std::size_t k = 0; k < kBankKeys.size(); ++k)
            account[kBankKeys[k]] = entry.fields[k]->text().trimmed().toStdString();
        banks.push_back(std::move(account));
    }
    form["BankAccounts"] = std::move(banks);
    return form;
}

// ---- the writes ----

QCoro::Task<void> Newperson::_savePerson() {
    if (m_saving) co_return;
    m_submitted = true;
    if (m_name->text().trimmed().isEmpty() && m_family->text().trimmed().isEmpty()) {
        _refresh();
        m_name->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    if (m_idStatus == IdStatus::taken) {
        const long long free = PersonRecord::_firstFreeId(Database::personCTRL().view("PersonsList"));
        m_id->setText(QString::number(free));
        m_idStatus = IdStatus::automatic;
        _refresh();
        m_id->setFocus(Qt::OtherFocusReason);
        GlassToast::showGlassToast(QStringLiteral("شناسه تکراری است. شناسه خالی اول (") + QString::number(free) +
                                       QStringLiteral(") جایگزین شد."),
                                   {.caption = QStringLiteral("خطا"), .context = this, .kind = GlassToastKind::error});
        co_return;
    }
    const QPointer<Newperson> self(this);
    m_saving = true;
    _refresh();
    Json form = formValues();
    QString number = JsonFields::anyTextOf(form, "ID");
    std::optional<long long> movedFrom;
    bool editing = isEditing();
    if (editing) {
        // Changed or removed on another computer since the form opened: ask.
        const QString tag = textOf(*editData, "Tag");
        QCoro::Task<OpenedRecord::Step> settling = m_opened.settle(
            PersonsService::personByTag(tag), PersonsService::personFieldNames(),
            StaleRecordDialog::asker(this, _personsTone()));
        const OpenedRecord::Step step = co_await std::move(settling);
        if (!self) co_return;
        if (step != OpenedRecord::Step::write && step != OpenedRecord::Step::writeAsNew) {
            self->m_saving = false;
            self->_refresh();
            if (step == OpenedRecord::Step::takeTheirs)
                StaleRecordDialog::reopen(self, new Newperson(PersonsService::personByTag(tag)));
            else if (step == OpenedRecord::Step::drop)
                self->close();
            co_return;
        }
        editing = step == OpenedRecord::Step::write;
    }
    std::optional<WriteOutcome> outcome;
    QString addedTag;
    if (editing) {
        QCoro::Task<std::optional<WriteOutcome>> writing =
            PersonsService::savePersonEdit(textOf(*editData, "Tag"), std::move(form));
        outcome = co_await std::move(writing);
    } else {
        QCoro::Task<PersonsService::Added> writing = PersonsService::addPerson(std::move(form));
        PersonsService::Added added = co_await std::move(writing);
        outcome = added.outcome;
        addedTag = added.tag;
        number = QString::number(added.id);
        movedFrom = added.movedFrom;
    }
    if (!self) co_return;
    self->m_saving = false;
    self->_refresh();
    if (outcome && outcome->status != WriteOutcome::Status::refused) {
        // The books hold this form's version now: saving again asks only when
        // it changes again elsewhere.
        const QString held = editing ? textOf(*self->editData, "Tag") : addedTag;
        if (std::optional<Json> stored = PersonsService::personByTag(held)) {
            self->editData = stored;
            self->m_opened.remember(std::move(stored));
        }
    }
    if (!outcome) {
        // Removed meanwhile, here or on another computer: nothing was written.
        GlassToast::showGlassToast(QStringLiteral("این شخص دیگر وجود ندارد و تغییرات ذخیره نشد."),
                                   {.caption = QStringLiteral("خطا"), .context = self, .kind = GlassToastKind::error});
        co_return;
    }
    const bool queued = outcome->status == WriteOutcome::Status::queued;
    if (!outcome->isStored() && !queued) {
        // Kept in the list and retried: saving again edits that record
        // instead of adding a second one.
        GlassToast::showGlassToast(outcome->reason, {.caption = QStringLiteral("شخص ذخیره نشد"),
                                                     .context = self,
                                                     .kind = GlassToastKind::warning});
        co_return;
    }
    self->m_baseline = self->comparableValues();
    const QPointer<QWidget> where = self->window();
    if (self->stillShown()) self->close();
    // Another computer had just taken the form's «شناسه»: say which one it got.
    const QString saved = movedFrom
                              ? SharedBooks::idMovedText(*movedFrom, number.toLongLong(), QStringLiteral("این شخص"))
                              : QStringLiteral("شناسه: ") + number;
    GlassToast::showGlassToast(queued ? outcome->reason + (movedFrom ? QStringLiteral(" ") + saved : QString()) : saved,
                               {.caption = editing ? QStringLiteral("بروزرسانی شد") : QStringLiteral("ذخیره شد"),
                                .context = where,
                                .kind = queued ? GlassToastKind::info : GlassToastKind::success});
}

QCoro::Task<void> Newperson::_deletePerson() {
    if (!isEditing()) co_return;
    const QPointer<Newperson> self(this);
    const QString full =
        PersonRecord::fullName(Json::object({{"Name", m_name->text().toStdString()}, {"Family", m_family->text().toStdString()}}));
    const QStringList tags(textOf(*editData, "Tag"));
    QCoro::Task<bool> asking = AppDialog::askBeforeDelete(this, _personsTone(), deleteQuestion(tags, full));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    QCoro::Task<WriteOutcome> writing = PersonsService::deletePerson(textOf(*self->editData, "Tag"));
    const WriteOutcome outcome = co_await std::move(writing);
    if (!self) co_return;
    const bool queued = outcome.status == WriteOutcome::Status::queued;
    if (!outcome.isStored() && !queued) {
        GlassToast::showGlassToast(outcome.reason, {.caption = QStringLiteral("شخص حذف نشد"),
                                                    .context = self,
                                                    .kind = GlassToastKind::warning});
        co_return;
    }
    const QPointer<QWidget> where = self->window();
    if (self->stillShown()) self->close();
    GlassToast::showGlassToast(full.isEmpty() ? QStringLiteral("شخص حذف شد")
                                              : QStringLiteral("«") + full + QStringLiteral("» حذف شد"),
                               {.caption = QStringLiteral("حذف شد"),
                                .context = where,
                                .icon = Glyphs::deleteIcon,
                                .kind = GlassToastKind::success});
}

QCoro::Task<void> Newperson::_addGroup() {
    const QPointer<Newperson> self(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("groupName"));
    field->setPlaceholderText(QStringLiteral("نام گروه"));
    column->addWidget(labelled(QStringLiteral("نام گروه"), field));
    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), _personsTone());
    cancel->setObjectName(QStringLiteral("groupCancel"));
    QPushButton* add = AppDialogShell::filledButton(QStringLiteral("افزودن"), QColor::fromRgba(kFilled));
    add->setObjectName(QStringLiteral("groupAdd"));
    QPointer<QLineEdit> typed(field);
    QString name;
    connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body, QVariant(false)); });
    auto confirm = [body, typed, &name] {
        if (typed) name = typed->text().trimmed();
        AppDialog::close(body, QVariant(true));
    };
    connect(add, &QPushButton::clicked, body, confirm);
    connect(field, &QLineEdit::returnPressed, body, confirm);
    QTimer::singleShot(0, field, [typed] {
        if (typed) typed->setFocus(Qt::OtherFocusReason);
    });
    QCoro::Task<std::optional<bool>> shown = AppDialog::showAppDialog<bool>(
        this, _personsTone(), Glyphs::group, QStringLiteral("گروه جدید"), body,
        {.actions = {cancel, add}, .maxWidth = 420});
    const std::optional<bool> answer = co_await std::move(shown);
    if (!self) co_return;
    if (!answer || !*answer || name.isEmpty()) {
        self->rebuildGroupMenu();
        self->focusLater(self->m_groupMenu);
        co_return;
    }
    // Unlike the group manager, the form takes a name another group has.
    const QString key = Database::generateTag(TagPrefix::group);
    Json groups = Database::personCTRL().get("PersonsGroup");
    if (!groups.is_object()) groups = Json::object();
    const auto order = static_cast<long long>(groups.size());
    groups[key.toStdString()] = Json::object({{"Name", name.toStdString()}, {"Key", key.toStdString()}, {"Order", order}});
    const QString chosenBefore = self->m_group;
    self->m_group = key;
    QCoro::Task<WriteOutcome> writing = PersonsService::_saveGroups(std::move(groups));
    const WriteOutcome outcome = co_await std::move(writing);
    if (!self) co_return;
    if (!outcome.isStored()) {
        // The group is not in the books: the form keeps the group it had.
        self->m_group = chosenBefore;
        GlassToast::showGlassToast(outcome.reason, {.caption = QStringLiteral("گروه ذخیره نشد"), .context = self.data(),
                                                    .kind = GlassToastKind::error});
    }
    self->rebuildGroupMenu();
    self->_refresh();
    self->focusLater(self->m_id);
}
