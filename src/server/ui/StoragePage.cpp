#include "server/ui/StoragePage.h"

#include "server/ui/BooksPasswordDialog.h"
#include "server/ui/StoragePanel.h"
#include "storage/StorageService.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QColor spgAccent() { return LedgerTones::of(QColor(0xFF00695C), QColor(0xFF80CBC4)).accent(); }
} // namespace

StoragePage::Page::Page(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StoragePage"));
    setLayoutDirection(Qt::RightToLeft);
    const QColor tone = spgAccent();
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#titleBar { background: %1; }").arg(ElementStyle::hexWithAlpha(tone, 22)));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(new AppBackButton(tone, [this] {
        if (Navigator* nav = PageKit::navigatorOf(this)) nav->pop();
    }));
    auto* icon = new QLabel(ElementStyle::glyph(Glyphs::database));
    icon->setFont(ElementStyle::iconFont(22));
    icon->setStyleSheet(QStringLiteral("color:%1;").arg(tone.name()));
    row->addWidget(icon);
    TextBlock* title = TextBuilders::text(QStringLiteral("پایگاه داده"), 18, QFont::Bold, 1);
    title->setObjectName(QStringLiteral("title"));
    title->setColor(tone);
    row->addWidget(title, 1);
    page->addWidget(bar);
    m_panel = new StoragePanel(false);
    page->addWidget(m_panel, 1);
}

QCoro::Task<void> StoragePage::showDialog(QWidget* context) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("connectionDialogBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* panel = new StoragePanel(true);
    panel->setMinimumHeight(420);
    panel->setMaximumHeight(620);
    column->addWidget(panel, 1);
    // The panel has stored whatever was confirmed in it; the button only
    // closes the dialog.
    QPushButton* done = ButtonBuilders::filledButton(QStringLiteral("ذخیره و تلاش دوباره"), spgAccent());
    done->setObjectName(QStringLiteral("confirm"));
    done->setAutoDefault(false);
    QObject::connect(done, &QPushButton::clicked, body, [body] { AppDialog::close(body, true); });
    // Opened while the books are read-only (from the explanation), the
    // dialog is there to look at the connection: once the books are back on
    // the server it closes, unless the user began something in it.
    if (StorageService::storageCTRL().viewer()) {
        auto touched = std::make_shared<bool>(false);
        for (QLineEdit* field : panel->findChildren<QLineEdit*>())
            QObject::connect(field, &QLineEdit::textEdited, body, [touched] { *touched = true; });
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
            QObject::connect(button, &QAbstractButton::clicked, body, [touched] { *touched = true; });
        QObject::connect(&StorageService::storageCTRL(), &StorageController::changed, body,
                         [body, touched](const QString& field) {
                             if (field != QLatin1String("viewer") || StorageService::storageCTRL().viewer() ||
                                 *touched)
                                 return;
                             // Not inside the change's own notification.
                             QTimer::singleShot(0, body, [body, touched] {
                                 if (StorageService::storageCTRL().viewer() || *touched) return;
                                 if (AppDialogWindow* dialog = AppDialogWindow::around(body))
                                     dialog->finish(std::nullopt);
                             });
                         });
    }
    AppDialogShellOptions shell;
    shell.actions = QList<QWidget*>{done};
    shell.maxWidth = 560;
    co_await AppDialog::showAppDialog(context, spgAccent(), Glyphs::database, QStringLiteral("تنظیمات اتصال"), body,
                                      shell);
}

void StoragePage::install(std::function<QWidget*()> backupPage) {
    BooksPasswordDialog::implementation() = &BooksPasswordDialog::show;
    StoragePage::implementation() = &StoragePage::showDialog;
    StoragePanel::backupPage() = std::move(backupPage);
}

#include "moc_StoragePage.cpp"
