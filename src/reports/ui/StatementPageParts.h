// What the two statement pages (the overall financial report, profit and
// loss) share: their frame and title bar, the width rule of their column and
// the placing of their cards, thin rules, recomputing after
// a burst of changes, and keeping the focus across a redraw of their figures.
#pragma once

#include "rates/ui/CurrencyConversionBanner.h"
#include "reports/ui/StatementFrame.h"
#include "storage/Jalali.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QList>
#include <QWidget>
#include <functional>
#include <initializer_list>

class DataController;
class QTimer;
class ReportRangeBar;

namespace StatementParts {

// From this body width the figures stand in two columns, 1200 wide at most.
inline constexpr int kWideFrom = 1000;
inline int columnWidthFor(bool wide) {
    return wide ? 1200 : 720;
}

// The page's column takes the whole width up to its greatest width, centred
// beyond it (the kit's column otherwise keeps to its content's width); the
// margins around it are 16 at the top and sides and 40 at the bottom.
inline void fillColumn(QWidget* column) {
    auto* centre = qobject_cast<QBoxLayout*>(column->parentWidget()->layout());
    if (!centre) return;
    centre->setContentsMargins(16, 16, 16, 40);
    centre->setAlignment(column, Qt::AlignTop);
    centre->setStretchFactor(column, 1000);
    centre->insertStretch(0, 1);
    centre->addStretch(1);
}

// A one-pixel rule in the theme's line colour.
class RuleLine final : public QWidget {
  public:
    explicit RuleLine(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedHeight(9);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() / 2, width(), 1), LedgerTones::line(AppTheme::current()));
    }
};

// The bar on top: the back button, the centred icon and title in the
// accent, and the trailing element (the PDF button) at the end; the accent
// at alpha 35 behind it.
inline QWidget* titleBar(char32_t icon, const QString& title, const QColor& accent, QWidget* trailing) {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, ElementStyle::withAlpha(accent, 35));
    bar->setPalette(palette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    auto* back = new AppBackButton(accent);
    back->setObjectName(QStringLiteral("back"));
    back->setToolTip(QStringLiteral("بازگشت"));
    row->addWidget(back);
    auto* centre = new QHBoxLayout;
    centre->setSpacing(8);
    centre->addStretch(1);
    centre->addWidget(new IconBox(icon, accent, {.box = 26, .glyphSize = 22}));
    TextBlock* text = TextBuilders::text(title, 18, QFont::Bold, 1);
    text->setObjectName(QStringLiteral("pageTitle"));
    // The accent is taken when the page is made; in the other theme the
    // title takes a readable form of it.
    text->setPaint([accent](const QRectF&) {
        return QBrush(Database::readableOnPage(accent, ElementStyle::withAlpha(accent, 35)));
    });
    centre->addWidget(text);
    centre->addStretch(1);
    row->addLayout(centre, 1);
    if (trailing) row->addWidget(trailing);
    return bar;
}

// The focused control under `root`, by name, so a redraw can give the
// focus to the control that replaces it.
inline QString focusedName(const QWidget* root) {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || !root || !root->isAncestorOf(focus)) return {};
    return focus->objectName();
}

inline void refocus(QWidget* root, const QString& name) {
    if (name.isEmpty() || !root) return;
    // The replaced controls wait hidden for their deletion.
    for (QWidget* widget : root->findChildren<QWidget*>(name))
        if (!(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide))) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
}

// The report's conversion banner in its holder, in place of the last one; a
// rate changed there asks for `recompute`.
inline void placeBanner(QVBoxLayout* holder, const CurrencyConverter& converter, std::function<void()> recompute) {
    PageKit::clearLayout(holder);
    auto* banner = new CurrencyConversionBanner(converter, std::move(recompute));
    banner->setObjectName(QStringLiteral("conversionBanner"));
    holder->addWidget(banner);
}

// Lays `page` out: the title bar with the PDF button (which, like Ctrl+P,
// runs `onPrint`), then in a scrolling column named `scrollName` the period
// bar, the banner's holder and the figures.
Frame mountFrame(QWidget* page, char32_t icon, const QString& title, const QColor& accent, const QString& scrollName,
                 const JalaliDate& from, const JalaliDate& to,
                 std::function<void(const JalaliDate&, const JalaliDate&)> onPeriod, std::function<void()> onPrint);

// Changes of the books and of the rates arrive in bursts: `soon` (single
// shot, no delay) runs `recompute` once for each burst.
void recomputeAfterBursts(QObject* page, QTimer& soon, std::function<void()> recompute,
                          std::initializer_list<DataController*> books);

// The cards under the headline: side by side when wide, `first` above
// `second` otherwise.
void placeCards(QVBoxLayout* figures, bool wide, const QList<QWidget*>& first, const QList<QWidget*>& second);

} // namespace StatementParts
