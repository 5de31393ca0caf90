#include "update/ui/UpdateDialog.h"

#include "backup/ui/BackupProgressDialog.h"
#include "core/AmountText.h"
#include "core/Log.h"
#include "update/UpdateService.h"
#include "widgets/AppDialog.h"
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
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

constexpr QRgb kUpdateAmber = 0xFFF57C00;

AppDialogWindow* updateWindow(QWidget* context, QWidget* shell, bool dismissible) {
    auto* dialog = new AppDialogWindow(context ? context : QApplication::activeWindow(), shell);
    EscapeToBack::setBarrierDismissible(dialog, dismissible);
    return dialog;
}

QString updateShownVersion(const QString& text) { return AmountText::localizeDigits(text); }

// Two buttons closing with false and true.
std::pair<QPushButton*, QPushButton*> updateAnswers(const QString& no, const QString& yes, const QColor& yesColour) {
    QPushButton* later = AppDialogShell::textButton(no, AppTheme::current().onSurfaceVariant());
    later->setObjectName(QStringLiteral("updateNo"));
    QPushButton* go = AppDialogShell::filledButton(yes, yesColour);
    go->setObjectName(QStringLiteral("updateYes"));
    QObject::connect(later, &QPushButton::clicked, later, [later] { AppDialog::close(later, false); });
    QObject::connect(go, &QPushButton::clicked, go, [go] { AppDialog::close(go, true); });
    return {later, go};
}

} // namespace

namespace UpdateDialog {

QColor kUpdateButtonColor() {
    return QColor::fromRgba(AppTheme::current().isDark() ? 0xFF3D6AA8 : 0xFF00776B);
}

QString _mb(std::int64_t bytes) { return QString::number(double(bytes) / 1048576.0, 'f', 1); }

QString downloadStatus(std::int64_t received, std::int64_t total) {
    if (total < 1) return AmountText::localizeDigits(_mb(received)) + QStringLiteral(" مگابایت دریافت شد");
    return AmountText::localizeDigits(_mb(received)) + QStringLiteral(" از ") +
           AmountText::localizeDigits(_mb(total)) + QStringLiteral(" مگابایت");
}

QCoro::Task<void> _tell(QWidget* context, QString title, QString text) {
    TextBlock* body = TextBuilders::text(text, 14);
    body->setObjectName(QStringLiteral("updateTellText"));
    QPushButton* close = AppDialogShell::textButton(QStringLiteral("بستن"), AppTheme::current().primary());
    close->setObjectName(QStringLiteral("updateClose"));
    QObject::connect(close, &QPushButton::clicked, close, [close] { AppDialog::close(close, true); });
    AppDialogShellOptions options;
    options.actions = {close};
    options.maxWidth = AppDialog::kConfirmWidth;
    auto* shell = new AppDialogShell(Glyphs::update, title, AppTheme::current().primary(), body, options);
    shell->setObjectName(QStringLiteral("updateTell"));
    co_await AppDialogWindow::run(updateWindow(context, shell, true));
}

QWidget* offerBody(const UpdateInfo& latest, const QString& currentVersion, const std::vector<UpdateInfo>& given) {
    const std::vector<UpdateInfo> releases = given.empty() ? std::vector<UpdateInfo>{latest} : given;
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("updateOffer"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* versions = new QWidget;
    auto* row = new QHBoxLayout(versions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    TextBlock* current =
        TextBuilders::text(QStringLiteral("نسخه فعلی: ") + updateShownVersion(currentVersion) + QStringLiteral("  ←  "), 13);
    current->setObjectName(QStringLiteral("updateCurrent"));
    TextBlock* offered =
        TextBuilders::text(QStringLiteral("نسخه جدید: ") + updateShownVersion(latest.label()), 13, QFont::Bold);
    offered->setObjectName(QStringLiteral("updateNew"));
    row->addStretch(1);
    row->addWidget(current);
    row->addWidget(offered);
    row->addStretch(1);
    column->addWidget(versions);

    const bool several = releases.size() > 1;
    const bool anyNotes =
        std::any_of(releases.begin(), releases.end(), [](const UpdateInfo& r) { return !r.notes.isEmpty(); });
    if (anyNotes) {
        if (several) {
            TextBlock* heading = TextBuilders::text(QStringLiteral("تغییرات ") +
                                                        AmountText::localizeDigits(QString::number(releases.size())) +
                                                        QStringLiteral(" نسخه اخیر:"),
                                                    13, QFont::Bold);
            heading->setObjectName(QStringLiteral("updateNotesHeading"));
            column->addWidget(heading);
        }
        auto* notes = new QWidget;
        notes->setObjectName(QStringLiteral("updateNotes"));
        auto* lines = new QVBoxLayout(notes);
        lines->setContentsMargins(12, 10, 12, 10);
        lines->setSpacing(4);
        for (const UpdateInfo& release : releases) {
            if (release.notes.isEmpty()) continue;
            if (several) {
                QString head = QStringLiteral("نسخه ") + updateShownVersion(release.label());
                if (!release.date.isEmpty()) head += QStringLiteral(" — ") + updateShownVersion(release.date);
                TextBlock* line = TextBuilders::text(head, 13, QFont::Bold);
                line->setObjectName(QStringLiteral("updateReleaseLine"));
                lines->addWidget(line);
            }
            for (const QString& note : release.notes) {
                // A note is the server's text in either direction: isolated,
                // it reads in its own order inside the right-to-left list.
                TextBlock* item =
                    TextBuilders::text(QStringLiteral("• ") + QChar(0x2068) + note + QChar(0x2069), 13);
                item->setObjectName(QStringLiteral("updateNote"));
                lines->addWidget(item);
            }
        }
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("updateNotesBox"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QColor tint = AppTheme::current().primary();
        tint.setAlphaF(0.08);
        notes->setAttribute(Qt::WA_StyledBackground, true);
        notes->setStyleSheet(QStringLiteral("QWidget#updateNotes { background: %1; border-radius: 10px; }")
                                 .arg(tint.name(QColor::HexArgb)));
        scroll->setWidget(notes);
        scroll->setMaximumHeight(kNotesMaxHeight);
        scroll->setMinimumHeight(std::min(kNotesMaxHeight, notes->sizeHint().height()));
        column->addWidget(scroll);
    }

    auto* warning = new QWidget;
    warning->setObjectName(QStringLiteral("updateWarning"));
    auto* warnRow = new QHBoxLayout(warning);
    warnRow->setContentsMargins(0, 0, 0, 0);
    warnRow->setSpacing(8);
    auto* glyph = new QLabel(QString::fromUcs4(&Glyphs::warning, 1));
    glyph->setTextFormat(Qt::PlainText);
    QFont iconFont(QStringLiteral("Material Symbols Rounded"));
    iconFont.setPixelSize(20);
    glyph->setFont(iconFont);
    glyph->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(kUpdateAmber).name()));
    warnRow->addWidget(glyph, 0, Qt::AlignTop);
    TextBlock* warnText = TextBuilders::text(
        QStringLiteral("برای نصب، برنامه بسته می‌شود. پیش از ادامه، کارهای ذخیره‌نشده را ذخیره کنید."), 12);
    warnText->setColor(QColor::fromRgba(kUpdateAmber));
    warnRow->addWidget(warnText, 1);
    column->addWidget(warning);
    return body;
}

QCoro::Task<void> showUpdateAvailableDialog(QWidget* context, UpdateInfo latest, QString currentVersion,
                                            std::vector<UpdateInfo> releases) {
    QPointer<QWidget> guarded(context);
    QWidget* body = offerBody(latest, currentVersion, releases);
    auto [later, go] = updateAnswers(QStringLiteral("بعدا"), QStringLiteral("دانلود و نصب"), kUpdateButtonColor());
    AppDialogShellOptions options;
    options.actions = {later, go};
    options.maxWidth = kOfferWidth;
    auto* shell = new AppDialogShell(Glyphs::update, QStringLiteral("نسخه جدید موجود است"), kUpdateButtonColor(),
                                     body, options);
    shell->setObjectName(QStringLiteral("updateOfferDialog"));
    const std::optional<QVariant> answer = co_await AppDialogWindow::run(updateWindow(context, shell, true));
    if (!answer || !answer->toBool() || !guarded) co_return;
    co_await _downloadAndInstall(guarded, latest);
}

QCoro::Task<bool> _backupBeforeUpdate(QWidget* context) {
    QPointer<QWidget> guarded(context);
    const std::optional<QString> file = co_await BackupProgressDialog::runBackupWithProgress(
        context, BackupKind::preUpdate, QStringLiteral("در حال تهیه پشتیبان پیش از به‌روزرسانی"));
    if (file) {
        Database::logSuccess(QStringLiteral("🗄 Backup before update: ") + QFileInfo(*file).fileName());
        co_return true;
    }
    if (!guarded) co_return false;
    TextBlock* body = TextBuilders::text(
        QStringLiteral("به‌روزرسانی اطلاعات شما را تغییر نمی‌دهد، اما پشتیبان پیش از نصب گرفته نشد."), 14);
    body->setObjectName(QStringLiteral("updateBackupFailed"));
    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), AppTheme::current().onSurfaceVariant());
    cancel->setObjectName(QStringLiteral("updateNo"));
    QPushButton* go = AppDialogShell::textButton(QStringLiteral("ادامه بدون پشتیبان"), QColor::fromRgba(AppDialog::kDanger));
    go->setObjectName(QStringLiteral("updateYes"));
    go->setProperty(AppDialogShell::kOwnColourProperty, true);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel, false); });
    QObject::connect(go, &QPushButton::clicked, go, [go] { AppDialog::close(go, true); });
    AppDialogShellOptions options;
    options.actions = {cancel, go};
    options.maxWidth = AppDialog::kConfirmWidth;
    auto* shell = new AppDialogShell(Glyphs::warning, QStringLiteral("پشتیبان‌گیری ناموفق بود"),
                                     QColor::fromRgba(AppDialog::kDanger), body, options);
    const std::optional<QVariant> answer = co_await AppDialogWindow::run(updateWindow(guarded, shell, true));
    co_return answer && answer->toBool();
}

QCoro::Task<void> _downloadAndInstall(QWidget* context, UpdateInfo info) {
    QPointer<QWidget> guarded(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("updateDownload"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("updateDownloadBar"));
    bar->setTextVisible(false);
    bar->setRange(0, 0);
    column->addWidget(bar);
    TextBlock* status = TextBuilders::text(QStringLiteral("در حال آماده‌سازی ..."), 13);
    status->setObjectName(QStringLiteral("updateDownloadStatus"));
    status->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(status);
    AppDialogShellOptions options;
    options.maxWidth = kDownloadWidth;
    auto* shell = new AppDialogShell(Glyphs::cloudDownload, QStringLiteral("دریافت نسخه جدید"), kUpdateButtonColor(),
                                     body, options);
    shell->setObjectName(QStringLiteral("updateDownloadDialog"));
    QPointer<AppDialogWindow> progress = updateWindow(context, shell, false);
    AppDialogWindow::run(progress);

    QPointer<QProgressBar> barGuard(bar);
    QPointer<TextBlock> statusGuard(status);
    UpdateService::DownloadProgress onProgress = [barGuard, statusGuard](double fraction, std::int64_t received,
                                                                         std::int64_t total) {
        if (barGuard) {
            if (fraction < 0) {
                barGuard->setRange(0, 0);
            } else {
                barGuard->setRange(0, 1000);
                barGuard->setValue(int(std::clamp(fraction, 0.0, 1.0) * 1000));
            }
        }
        if (statusGuard) statusGuard->setText(downloadStatus(received, total));
    };
    QString file;
    std::optional<QString> failure;
    try {
        QString got = co_await UpdateService::download(info, std::move(onProgress));
        file = got;
    } catch (const UpdateError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) Database::logError(QStringLiteral("Update download failed: ") + *failure);
    if (progress) progress->finish(std::nullopt);
    if (!guarded) co_return;
    if (failure) {
        co_await _tell(guarded, QStringLiteral("دانلود ناموفق بود"), *failure);
        co_return;
    }

    TextBlock* ask = TextBuilders::text(
        QStringLiteral("فایل نصب آماده است. با تایید:\n۱) یک نسخه پشتیبان گرفته می‌شود\n۲) برنامه بسته می‌شود\n"
                       "۳) نصب‌کننده اجرا می‌شود\n\nدر پایان نصب، گزینه اجرای برنامه را علامت‌دار بگذارید تا "
                       "دوباره باز شود."),
        14);
    ask->setObjectName(QStringLiteral("updateInstallText"));
    auto [later, go] =
        updateAnswers(QStringLiteral("بعدا"), QStringLiteral("نصب و راه‌اندازی مجدد"), kUpdateButtonColor());
    AppDialogShellOptions askOptions;
    askOptions.actions = {later, go};
    askOptions.maxWidth = AppDialog::kConfirmWidth;
    auto* askShell = new AppDialogShell(Glyphs::update, QStringLiteral("نصب نسخه جدید"), kUpdateButtonColor(), ask,
                                        askOptions);
    askShell->setObjectName(QStringLiteral("updateInstallDialog"));
    const std::optional<QVariant> answer = co_await AppDialogWindow::run(updateWindow(guarded, askShell, true));
    if (!answer || !answer->toBool() || !guarded) co_return;
    const bool backedUp = co_await _backupBeforeUpdate(guarded);
    if (!backedUp || !guarded) co_return;
    std::optional<QString> launchFailure;
    try {
        co_await UpdateService::runInstaller(file);
    } catch (const UpdateError& error) {
        launchFailure = error.message();
    } catch (const std::exception& error) {
        launchFailure = QString::fromUtf8(error.what());
    }
    if (launchFailure && guarded)
        co_await _tell(guarded, QStringLiteral("اجرای نصب‌کننده ناموفق بود"), *launchFailure);
}

QCoro::Task<void> checkForUpdateInteractive(QWidget* context) {
    QPointer<QWidget> guarded(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("updateChecking"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    column->addWidget(spinner);
    TextBlock* text = TextBuilders::text(QStringLiteral("در حال بررسی به‌روزرسانی ..."), 13);
    text->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    AppDialogShellOptions options;
    options.maxWidth = AppDialog::kConfirmWidth;
    auto* shell = new AppDialogShell(Glyphs::update, QStringLiteral("بررسی به‌روزرسانی"), AppTheme::current().primary(),
                                     body, options);
    shell->setObjectName(QStringLiteral("updateCheckingDialog"));
    QPointer<AppDialogWindow> waiting = updateWindow(context, shell, false);
    AppDialogWindow::run(waiting);
    const UpdateCheckResult result = co_await UpdateService::check();
    if (waiting) waiting->finish(std::nullopt);
    if (!guarded) co_return;
    if (result.error) {
        co_await _tell(guarded, QStringLiteral("بررسی ناموفق بود"),
                       QStringLiteral("اتصال به سرور به‌روزرسانی برقرار نشد.\n") + *result.error);
        co_return;
    }
    if (!result.latest) {
        co_await _tell(guarded, QStringLiteral("به‌روز هستید"),
                       QStringLiteral("نسخه ") + updateShownVersion(result.currentVersion) +
                           QStringLiteral(" آخرین نسخه است."));
        co_return;
    }
    co_await showUpdateAvailableDialog(guarded, *result.latest, result.currentVersion, result.releases);
}

} // namespace UpdateDialog
