#include "backup/ui/BackupProgressDialog.h"

#include "backup/BackupService.h"
#include "core/AmountText.h"
#include "core/Log.h"
#include "storage/StorageErrors.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppTheme.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Glyphs.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace BackupProgressDialog {

QString percentText(int percent) {
    return AmountText::percentShown(QString::number(percent));
}

QCoro::Task<std::optional<QString>> runBackupWithProgress(QWidget* context, BackupKind kind, QString title) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("backupProgress"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("backupProgressBar"));
    bar->setTextVisible(false);
    // A running bar until the first report.
    bar->setRange(0, 0);
    column->addWidget(bar);
    TextBlock* message = TextBuilders::text(QStringLiteral("در حال آماده‌سازی ..."), 13);
    message->setObjectName(QStringLiteral("backupProgressMessage"));
    message->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(message);
    TextBlock* percent = TextBuilders::text(QString(), 14, QFont::Bold);
    percent->setObjectName(QStringLiteral("backupProgressPercent"));
    percent->setHorizontalAlignment(Qt::AlignHCenter);
    percent->hide();
    column->addWidget(percent);

    AppDialogShellOptions options;
    options.maxWidth = kMaxWidth;
    auto* shell = new AppDialogShell(Glyphs::backup, title, AppTheme::current().primary(), body, options);
    shell->setObjectName(QStringLiteral("backupProgressDialog"));
    QPointer<AppDialogWindow> dialog = new AppDialogWindow(context ? context : QApplication::activeWindow(), shell);
    EscapeToBack::setBarrierDismissible(dialog, false);
    // Awaited after the backup: the dialog's wait ends before this does, also
    // when the program ends right after.
    QCoro::Task<std::optional<QVariant>> shown = AppDialogWindow::run(dialog);

    QPointer<QProgressBar> barGuard(bar);
    QPointer<TextBlock> messageGuard(message);
    QPointer<TextBlock> percentGuard(percent);
    std::function<void(const BackupProgress&)> onProgress = [barGuard, messageGuard,
                                                             percentGuard](const BackupProgress& report) {
        if (barGuard) {
            barGuard->setRange(0, 1000);
            barGuard->setValue(int(std::clamp(report.fraction, 0.0, 1.0) * 1000));
        }
        if (messageGuard) messageGuard->setText(report.message);
        if (percentGuard) {
            percentGuard->setText(percentText(report.percent()));
            percentGuard->show();
        }
    };

    std::optional<QString> file;
    std::exception_ptr failure;
    try {
        QString made = co_await BackupService::createBackup(kind, std::move(onProgress));
        file = made;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Database::logError(QStringLiteral("Backup failed: ") + describeFailure(failure));
        file.reset();
    }
    if (dialog) dialog->finish(std::nullopt);
    co_await std::move(shown);
    co_return file;
}

} // namespace BackupProgressDialog
