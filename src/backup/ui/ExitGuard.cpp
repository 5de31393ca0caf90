#include "backup/ui/ExitGuard.h"

#include "auth/AccountService.h"
#include "backup/BackupService.h"
#include "backup/ExitFlush.h"
#include "backup/ui/BackupProgressDialog.h"
#include "core/AmountText.h"
#include "core/Log.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppTheme.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Glyphs.h"
#include "widgets/Navigator.h"
#include "widgets/IconBox.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/UnsavedWork.h"

#include <QApplication>
#include <QLabel>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>

namespace {

constexpr QRgb kExitOrange = 0xFFF57C00;
constexpr QRgb kExitGreen = 0xFF2E7D32;

// A tinted box with an icon and a plain text.
QWidget* exitNoteBox(const QString& name, const QString& text, const QColor& tint, char32_t icon) {
    auto* box = new QWidget;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground, true);
    QColor fill = tint;
    fill.setAlphaF(0.12);
    QColor border = tint;
    border.setAlphaF(0.45);
    box->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(name, fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* glyph = new QLabel(QString::fromUcs4(&icon, 1));
    glyph->setTextFormat(Qt::PlainText);
    QFont iconFont(QStringLiteral("Material Symbols Rounded"));
    iconFont.setPixelSize(22);
    glyph->setFont(iconFont);
    glyph->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(tint.name()));
    row->addWidget(glyph, 0, Qt::AlignTop);
    TextBlock* body = TextBuilders::text(text, 13);
    body->setObjectName(name + QStringLiteral("Text"));
    row->addWidget(body, 1);
    return box;
}

// How long ago the last backup was, orange while one is due.
QWidget* exitBackupNoteBox(bool due, int days) {
    QWidget* note = exitNoteBox(QStringLiteral("exitNote"), ExitGuard::backupNote(days),
                                QColor::fromRgba(due ? kExitOrange : kExitGreen),
                                due ? Glyphs::warning : Glyphs::checkCircle);
    note->setProperty("due", due);
    return note;
}

AppDialogWindow* exitDialog(QWidget* context, QWidget* shell) {
    auto* dialog = new AppDialogWindow(context ? context : QApplication::activeWindow(), shell);
    EscapeToBack::setBarrierDismissible(dialog, false);
    return dialog;
}

// Leaving's request for the backups' turn. Once given up, the turn, when it
// comes, passes on at once: the work after it never waits for a leaving
// that is not happening.
struct ExitTurnWait {
    std::optional<BackupService::Turn> turn;
    bool givenUp = false;
    QPointer<AppDialogWindow> dialog;
};

QCoro::Task<void> exitTakeTurn(std::shared_ptr<ExitTurnWait> wait) {
    BackupService::Turn turn = co_await BackupService::takeTurn();
    if (wait->givenUp) co_return;
    wait->turn.emplace(std::move(turn));
    if (wait->dialog) wait->dialog->finish(QVariant(QStringLiteral("turn")));
}

} // namespace

ExitGuard::ExitGuard(QWidget* window) : QObject(window), m_window(window) {
    setObjectName(QStringLiteral("ExitGuard"));
}

ExitGuard* ExitGuard::of(const QWidget* window) {
    return window ? window->findChild<ExitGuard*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool ExitGuard::asking() const {
    if (m_leaving || m_saving) return true;
    return m_asking && questionShown();
}

bool ExitGuard::questionShown() const {
    if (!m_window) return false;
    for (AppDialogWindow* dialog : m_window->findChildren<AppDialogWindow*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible()) return true;
    return false;
}

void ExitGuard::closeRequested() {
    if (asking()) return;
    // A flow that never ended is dropped: what it answers later is ignored.
    m_asking = true;
    handle(++m_request);
}

QCoro::Task<void> ExitGuard::handle(int request) {
    QPointer<ExitGuard> self(this);
    QPointer<QWidget> window = m_window;
    bool leave = false;
    try {
        // Unsaved work first: the saves may still be refused, and then the
        // program stays.
        if (!UnsavedWork::holdersIn(window).isEmpty()) {
            QCoro::Task<bool> settling = settleUnsavedWork(window);
            leave = co_await std::move(settling);
        } else {
            leave = true;
        }
        if (leave) {
            QCoro::Task<bool> prompt = showExitPrompt(window);
            leave = co_await std::move(prompt);
        }
    } catch (...) {
        Database::logError(QStringLiteral("Exit question failed: ") + describeFailure(std::current_exception()));
        leave = false;
    }
    if (!self || self->m_request != request) co_return;
    if (!leave) {
        self->m_asking = false;
        co_return;
    }
    // Leaving until the program ends, or until the user stays while it
    // waits for a backup under way.
    self->m_leaving = true;
    const bool left = co_await quitDesktop(window);
    if (left || !self || self->m_request != request) co_return;
    self->m_leaving = false;
    self->m_asking = false;
}

QString ExitGuard::unsavedNote(const QStringList& items) {
    QString note = QStringLiteral("این موارد تغییرات ذخیره‌نشده دارند:");
    for (const QString& item : items)
        note += QStringLiteral("\n• ") + item;
    return note;
}

QCoro::Task<bool> ExitGuard::settleUnsavedWork(QWidget* window) {
    QPointer<QWidget> guarded(window);
    const QList<QPointer<QWidget>> holders = UnsavedWork::holdersIn(window);
    QStringList items;
    for (const QPointer<QWidget>& holder : holders)
        if (UnsavedWork* work = UnsavedWork::of(holder)) items += work->unsavedItems();
    if (items.isEmpty()) co_return true;

    TextBlock* body = TextBuilders::text(unsavedNote(items), 14);
    body->setObjectName(QStringLiteral("exitUnsavedText"));
    QPushButton* stay =
        AppDialogShell::textButton(QStringLiteral("ماندن در برنامه"), AppTheme::current().onSurfaceVariant());
    stay->setObjectName(QStringLiteral("exitUnsavedStay"));
    QPushButton* discard =
        AppDialogShell::textButton(QStringLiteral("خروج بدون ذخیره"), QColor::fromRgba(AppDialog::kDanger));
    discard->setObjectName(QStringLiteral("exitUnsavedDiscard"));
    discard->setProperty(AppDialogShell::kOwnColourProperty, true);
    QPushButton* save = AppDialogShell::filledButton(QStringLiteral("ذخیره همه"), AppTheme::current().primary());
    save->setObjectName(QStringLiteral("exitUnsavedSave"));
    QObject::connect(stay, &QPushButton::clicked, stay, [stay] { AppDialog::close(stay, QStringLiteral("stay")); });
    QObject::connect(discard, &QPushButton::clicked, discard,
                     [discard] { AppDialog::close(discard, QStringLiteral("discard")); });
    QObject::connect(save, &QPushButton::clicked, save, [save] { AppDialog::close(save, QStringLiteral("save")); });
    AppDialogShellOptions options;
    options.actions = {stay, discard, save};
    options.maxWidth = kPromptWidth;
    auto* shell = new AppDialogShell(Glyphs::save, QStringLiteral("تغییرات ذخیره نشده‌اند"),
                                     AppTheme::current().primary(), body, options);
    shell->setObjectName(QStringLiteral("exitUnsavedDialog"));
    const std::optional<QVariant> answer = co_await AppDialogWindow::run(exitDialog(guarded, shell));
    const QString word = answer ? answer->toString() : QStringLiteral("stay");
    if (word == u"discard") co_return true;
    if (word != u"save") co_return false;

    // Every holder is tried; one refusal keeps the program open, on the
    // refused page. A save counts as part of the question while its page is
    // there.
    QPointer<ExitGuard> guard(ExitGuard::of(guarded));
    bool all = true;
    for (const QPointer<QWidget>& holder : holders) {
        UnsavedWork* work = UnsavedWork::of(holder);
        if (!work) continue;
        if (guard) guard->m_saving = holder;
        QCoro::Task<bool> saving = work->saveUnsaved();
        const bool stored = co_await std::move(saving);
        if (!stored) all = false;
    }
    if (guard) guard->m_saving = nullptr;
    co_return all;
}

QString ExitGuard::backupNote(int days) {
    QString note;
    if (days < 0)
        note = QStringLiteral("تا کنون هیچ پشتیبانی گرفته نشده است.");
    else if (days == 0)
        note = QStringLiteral("آخرین پشتیبان امروز گرفته شده است.");
    else
        note = QStringLiteral("آخرین پشتیبان ") + AmountText::localizeDigits(QString::number(days)) +
               QStringLiteral(" روز پیش گرفته شده است.");
    return note + QStringLiteral("\nمی‌خواهید پیش از خروج پشتیبان بگیرید؟");
}

QString ExitGuard::unsentNote(int unsent) {
    return AmountText::localizeDigits(QString::number(unsent)) +
           QStringLiteral(" تغییر هنوز به سرور نرسیده است. با خروج، روی همین دستگاه نگه داشته می‌شود و در اجرای "
                          "بعدی برنامه، پس از وصل شدن به سرور، خودکار فرستاده می‌شود.");
}

int ExitGuard::unsentCount() {
    // Counted now: the count read-only mode keeps is taken only when it
    // starts, and a change may have gone to the outbox since.
    const StorageController& c = StorageService::storageCTRL();
    if (c.backend && c.backend->kind() != SliceBackend::Kind::files)
        if (const std::optional<int> kept = c.backend->unsentCount()) return *kept;
    return c.unsent();
}

QString ExitGuard::busyNote(BackupService::Work work) {
    if (work == BackupService::Work::restore)
        return QStringLiteral("یک بازیابی در حال انجام است.") +
               QStringLiteral(" خروج تا پایان آن صبر می‌کند تا اطلاعات نیمه‌کاره نماند.");
    return QStringLiteral("یک پشتیبان‌گیری در حال انجام است.") +
           QStringLiteral(" خروج تا پایان آن صبر می‌کند تا فایل پشتیبان نیمه‌کاره نماند.");
}

QCoro::Task<bool> ExitGuard::showExitPrompt(QWidget* context) {
    if (AccountService::accountCTRL().activePhone().isEmpty()) co_return true;
    const bool due = BackupService::isBackupDue();
    const int days = BackupService::daysSinceLastBackup();

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("exitPrompt"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    TextBlock* question = TextBuilders::text(QStringLiteral("آیا مطمئن هستید که می‌خواهید خارج شوید؟"), 14);
    question->setObjectName(QStringLiteral("exitQuestion"));
    question->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(question);
    column->addWidget(exitBackupNoteBox(due, days));
    if (BackupService::isBusy()) {
        column->addWidget(
            exitNoteBox(QStringLiteral("exitBusyNote"), busyNote(), QColor::fromRgba(kExitOrange), Glyphs::backup));
        // The notes follow the work while the question stays open: its end
        // takes the busy note away (or names the work that followed it), and
        // the backup note tells of the backup it may have made.
        BackupService::whenTurnEnds(body, [body, column] {
            if (auto* busy = body->findChild<QWidget*>(QStringLiteral("exitBusyNote"))) {
                if (BackupService::isBusy()) {
                    if (auto* text = busy->findChild<TextBlock*>(QStringLiteral("exitBusyNoteText")))
                        text->setText(busyNote());
                } else {
                    column->removeWidget(busy);
                    delete busy;
                }
            }
            if (auto* note = body->findChild<QWidget*>(QStringLiteral("exitNote"))) {
                QWidget* fresh =
                    exitBackupNoteBox(BackupService::isBackupDue(), BackupService::daysSinceLastBackup());
                delete column->replaceWidget(note, fresh);
                delete note;
            }
        });
    }
    if (const int unsent = unsentCount(); unsent > 0)
        column->addWidget(exitNoteBox(QStringLiteral("exitUnsentNote"), unsentNote(unsent),
                                      QColor::fromRgba(kExitOrange), Glyphs::warning));

    QPushButton* cancel =
        AppDialogShell::textButton(QStringLiteral("انصراف"), AppTheme::current().onSurfaceVariant());
    cancel->setObjectName(QStringLiteral("exitCancel"));
    QPushButton* plain = AppDialogShell::textButton(QStringLiteral("خروج بدون پشتیبان"), QColor::fromRgba(AppDialog::kDanger));
    plain->setObjectName(QStringLiteral("exitPlain"));
    plain->setProperty(AppDialogShell::kOwnColourProperty, true);
    QPushButton* backup =
        AppDialogShell::filledButton(QStringLiteral("پشتیبان‌گیری و خروج"), QColor::fromRgba(kBackupButton));
    backup->setObjectName(QStringLiteral("exitBackup"));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel, QStringLiteral("cancel")); });
    QObject::connect(plain, &QPushButton::clicked, plain, [plain] { AppDialog::close(plain, QStringLiteral("plain")); });
    QObject::connect(backup, &QPushButton::clicked, backup, [backup] { AppDialog::close(backup, QStringLiteral("backup")); });

    AppDialogShellOptions options;
    options.actions = {cancel, plain, backup};
    options.maxWidth = kPromptWidth;
    // The title takes the theme's accent: the button's navy is unreadable on
    // the dark card.
    auto* shell = new AppDialogShell(Glyphs::logout, QStringLiteral("از برنامه خارج می‌شوید؟"),
                                     AppTheme::current().primary(), body, options);
    shell->setObjectName(QStringLiteral("exitPromptDialog"));
    const std::optional<QVariant> answer = co_await AppDialogWindow::run(exitDialog(context, shell));
    const QString word = answer ? answer->toString() : QStringLiteral("cancel");
    if (word == u"plain") co_return true;
    if (word == u"backup") {
        const bool leave = co_await _backupBeforeExit(context);
        co_return leave;
    }
    co_return false;
}

QCoro::Task<bool> ExitGuard::_backupBeforeExit(QWidget* context) {
    QPointer<QWidget> guarded(context);
    const std::optional<QString> file = co_await BackupProgressDialog::runBackupWithProgress(
        context, BackupKind::onExit, QStringLiteral("در حال ساخت پشتیبان پیش از خروج"));
    if (file) {
        Database::logSuccess(QStringLiteral("🗄 Backup on exit: ") + QFileInfo(*file).fileName());
        co_return true;
    }
    auto* body = TextBuilders::text(QStringLiteral("پشتیبان‌گیری کامل نشد. جزئیات در گزارش برنامه ثبت شده است."), 14);
    body->setObjectName(QStringLiteral("exitBackupFailed"));
    QPushButton* stay = AppDialogShell::textButton(QStringLiteral("ماندن در برنامه"), AppTheme::current().onSurfaceVariant());
    stay->setObjectName(QStringLiteral("exitStay"));
    // The plain way back, not in the danger colour of the card beside it.
    stay->setProperty(AppDialogShell::kOwnColourProperty, true);
    QPushButton* leave = AppDialogShell::textButton(QStringLiteral("خروج بدون پشتیبان"), QColor::fromRgba(AppDialog::kDanger));
    leave->setObjectName(QStringLiteral("exitWithout"));
    leave->setProperty(AppDialogShell::kOwnColourProperty, true);
    QObject::connect(stay, &QPushButton::clicked, stay, [stay] { AppDialog::close(stay, false); });
    QObject::connect(leave, &QPushButton::clicked, leave, [leave] { AppDialog::close(leave, true); });
    AppDialogShellOptions options;
    options.actions = {stay, leave};
    options.maxWidth = kPromptWidth;
    auto* shell = new AppDialogShell(Glyphs::warning, QStringLiteral("پشتیبان‌گیری ناموفق بود"),
                                     QColor::fromRgba(AppDialog::kDanger), body, options);
    shell->setObjectName(QStringLiteral("exitBackupFailedDialog"));
    const std::optional<QVariant> answer = co_await AppDialogWindow::run(exitDialog(guarded, shell));
    co_return answer && answer->toBool();
}

QString ExitGuard::waitNote() {
    return QStringLiteral("یک پشتیبان‌گیری یا بازیابی در حال انجام است. برنامه پس از پایان آن بسته می‌شود تا فایل "
                          "پشتیبان یا اطلاعات نیمه‌کاره نماند.\nاگر نمی‌خواهید منتظر بمانید، در برنامه بمانید؛ کار "
                          "در حال انجام ادامه می‌یابد.");
}

QCoro::Task<bool> ExitGuard::quitDesktop(QWidget* window) {
    QPointer<QWidget> guarded(window);
    auto wait = std::make_shared<ExitTurnWait>();
    exitTakeTurn(wait);
    if (!wait->turn) {
        Database::logWarning(QStringLiteral("Exit waits for the backup under way"));
        TextBlock* body = TextBuilders::text(waitNote(), 14);
        body->setObjectName(QStringLiteral("exitWaitText"));
        QPushButton* stay =
            AppDialogShell::textButton(QStringLiteral("ماندن در برنامه"), AppTheme::current().onSurfaceVariant());
        stay->setObjectName(QStringLiteral("exitWaitStay"));
        QObject::connect(stay, &QPushButton::clicked, stay, [stay] { AppDialog::close(stay, QStringLiteral("stay")); });
        AppDialogShellOptions options;
        options.actions = {stay};
        options.maxWidth = kPromptWidth;
        auto* shell = new AppDialogShell(Glyphs::backup,
                                         BackupService::busyWith() == BackupService::Work::restore
                                             ? QStringLiteral("در انتظار پایان بازیابی")
                                             : QStringLiteral("در انتظار پایان پشتیبان‌گیری"),
                                         AppTheme::current().primary(), body, options);
        shell->setObjectName(QStringLiteral("exitWaitDialog"));
        wait->dialog = exitDialog(guarded, shell);
        const std::optional<QVariant> answer = co_await AppDialogWindow::run(wait->dialog);
        // Staying wins over a turn that came meanwhile; a dialog that went
        // under the wait (the pages rebuilt) leaves only once the turn came.
        const bool stayed = answer && answer->toString() == u"stay";
        if (stayed || !wait->turn) {
            wait->givenUp = true;
            wait->turn.reset();
            Database::logNotice(QStringLiteral("Exit given up while waiting for the backup under way"));
            co_return false;
        }
    }
    BackupService::Turn turn = std::move(*wait->turn);
    wait->turn.reset();
    // The window stays until everything is saved: hiding it folds the
    // journals, which must come after the last save. The program ends
    // whatever the flush met.
    try {
        co_await BackupService::flushForExit(&turn);
    } catch (...) {
        Database::logError(QStringLiteral("Flush on exit failed: ") + describeFailure(std::current_exception()));
    }
    if (guarded) guarded->hide();
    co_await BackupService::closeServerForExit();
    BackupService::quitProgram();
    co_return true;
}

#include "moc_ExitGuard.cpp"
