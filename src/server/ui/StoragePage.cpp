#include "server/ui/StoragePage.h"

#include "server/ui/BooksPasswordDialog.h"
#include "server/ui/StoragePanel.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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
