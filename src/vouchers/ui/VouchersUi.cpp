#include "vouchers/ui/VouchersUi.h"

#include "auth/UserService.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/AppTheme.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/ViewerAllowed.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace VouchersUi {

bool dark() { return AppTheme::current().isDark(); }

QColor directionTone(const QString& direction) {
    if (direction == QLatin1String("Payment")) return QColor::fromRgb(dark() ? 0xFFB74D : 0xE64A19);
    return LedgerTones::of().inflow();
}

QColor typeTone(const QString& type) {
    if (type == QLatin1String("Check")) return QColor::fromRgb(dark() ? 0x64B5F6 : 0x1E88E5);
    if (type == QLatin1String("Transfer")) return LedgerTones::of().accent();
    if (type == QLatin1String("Cash")) return QColor::fromRgb(dark() ? 0x4DB6AC : 0x00897B);
    if (type == QLatin1String("POS")) return QColor::fromRgb(dark() ? 0xFFD54F : 0xFFA000);
    return muted();
}

char32_t typeIcon(const QString& type) {
    if (type == QLatin1String("Check")) return Glyphs::checklist;
    if (type == QLatin1String("Transfer")) return Glyphs::currencyExchange;
    if (type == QLatin1String("Cash")) return Glyphs::accountBalanceWallet;
    if (type == QLatin1String("POS")) return Glyphs::storefront;
    return Glyphs::viewList;
}

QColor muted() { return QColor::fromRgb(dark() ? 0x9E9E9E : 0x757575); }
QColor danger() { return LedgerTones::of().danger(); }
QColor checksTone() { return QColor::fromRgb(dark() ? 0x90CAF9 : 0x1565C0); }

void toast(QWidget* page, const QString& text, bool error, const QString& caption) {
    if (!page || !page->isVisible()) return;
    GlassToast::showGlassToast(text, {.caption = caption,
                                      .context = page,
                                      .kind = error ? GlassToastKind::error : GlassToastKind::success});
}

bool allowed(const QString& permission) { return UserService::can(permission); }

QString deniedText() { return QStringLiteral("اجازهٔ این کار را ندارید."); }

QPushButton* floatingButton(QWidget* page, const QString& text, const QColor& tone) {
    QPushButton* button = ButtonBuilders::filledButton(text, tone);
    button->setObjectName(QStringLiteral("fab"));
    button->setParent(page);
    button->setIcon(ElementStyle::glyphIcon(Glyphs::add, Qt::white, 20));
    return button;
}

void placeFloating(QPushButton* button, QWidget* page, bool show) {
    if (!button) return;
    button->setVisible(show);
    if (!show) return;
    button->adjustSize();
    button->move(16, page->height() - button->height() - 16);
    button->raise();
}

ListFrame mountListFrame(QWidget* page, const QString& placeholder, std::function<void()> onNew) {
    ListFrame frame;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    frame.bar = new QWidget;
    frame.bar->setObjectName(QStringLiteral("appBar"));
    frame.barRow = new QHBoxLayout(frame.bar);
    frame.barRow->setContentsMargins(12, 8, 12, 8);
    column->addWidget(frame.bar);
    const PageKit::Column centred = PageKit::centredColumn(1200);
    frame.body = centred.layout;
    column->addWidget(centred.scroll, 1);
    frame.search = viewerAllowed(new QLineEdit(page));
    frame.search->hide();
    frame.search->setObjectName(QStringLiteral("search"));
    frame.search->setFrame(false);
    frame.search->setPlaceholderText(placeholder);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(content, {.onNew = std::move(onNew)}, true));
    return frame;
}

} // namespace VouchersUi
