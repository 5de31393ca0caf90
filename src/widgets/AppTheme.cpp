#include "widgets/AppTheme.h"

#include "widgets/AppFonts.h"
#include "widgets/ThemeRules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QProxyStyle>
#include <QWidget>
#include <QStyle>
#include <QStyleFactory>

namespace {
bool darkInForce = false;
bool applied = false;
QString textFamilyInForce = AppTheme::defaultTextFamily();
} // namespace

// In each theme the first eight colours are the program's own; the others are
// the baseline scheme's of that brightness.
const AppTheme& AppTheme::light() {
    static constexpr Colours colours{
        .primary = 0xFF258786,
        .secondary = 0xFF258786,
        .pageBackground = 0xFFFEF7FF,
        .text = 0xFF000000,
        .displayText = 0xFF1D1B20,
        .inputBorder = 0xFF000000,
        .inputFocusBorder = 0xFF258786,
        .highlight = 0xFFFF9800,
        .onPrimary = 0xFFFFFFFF,
        .surface = 0xFFFEF7FF,
        .onSurface = 0xFF1D1B20,
        .onSurfaceVariant = 0xFF49454F,
        .surfaceContainerLow = 0xFFF7F2FA,
        .surfaceContainerHighest = 0xFFE6E0E9,
        .outline = 0xFF79747E,
        .outlineVariant = 0xFFCAC4D0,
        .error = 0xFFB3261E,
        .hint = 0x99000000,
        .disabledText = 0x61000000,
    };
    static const AppTheme theme(false, colours);
    return theme;
}

const AppTheme& AppTheme::dark() {
    static constexpr Colours colours{
        .primary = 0xFF9EC2B6,
        .secondary = 0xFF9EC2B6,
        .pageBackground = 0xFF101010,
        .text = 0xFFFFFFFF,
        .displayText = 0xFF1D1B20,
        .inputBorder = 0xFF000000,
        .inputFocusBorder = 0xFF9EC2B6,
        .highlight = 0xFFFF9800,
        .onPrimary = 0xFF381E72,
        .surface = 0xFF141218,
        .onSurface = 0xFFE6E0E9,
        .onSurfaceVariant = 0xFFCAC4D0,
        .surfaceContainerLow = 0xFF1D1B20,
        .surfaceContainerHighest = 0xFF36343B,
        .outline = 0xFF938F99,
        .outlineVariant = 0xFF49454F,
        .error = 0xFFF2B8B5,
        .hint = 0x99FFFFFF,
        .disabledText = 0x62FFFFFF,
    };
    static const AppTheme theme(true, colours);
    return theme;
}

namespace {
// Texts a style draws itself (buttons, check boxes, tabs) take the paragraph
// direction of their widget, as labels do. Left to themselves they are laid
// out left to right, and a Persian caption holding a number or a bracket
// comes out scrambled: «(Ctrl+N) افزودن کالا», «٪ارزش افزوده ۹».
class RtlTextStyle final : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole role) const override {
        if (!(flags & (Qt::TextForceLeftToRight | Qt::TextForceRightToLeft)))
            if (const auto* widget = dynamic_cast<const QWidget*>(painter->device()))
                flags |= widget->layoutDirection() == Qt::RightToLeft ? Qt::TextForceRightToLeft
                                                                      : Qt::TextForceLeftToRight;
        // A design colour that would not read on the theme's surfaces is
        // drawn in its readable form.
        const QColor ink = palette.color(role);
        const QColor readable = enabled && role != QPalette::NoRole ? Database::textInk(ink) : ink;
        if (readable == ink) {
            QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
            return;
        }
        QPalette shown = palette;
        shown.setColor(role, readable);
        QProxyStyle::drawItemText(painter, rect, flags, shown, enabled, text, role);
    }

    // A combo box's list drops under its field, as the program's own drop-down
    // lists do, instead of being laid over the field around the chosen entry
    // (which showed scroll arrows even on a list of two).
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    // That list is at least as wide as its longest entry, its start edge on
    // the field's: right to left it grows to the left.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        const auto* combo = qobject_cast<const QComboBox*>(widget);
        if (control != CC_ComboBox || part != SC_ComboBoxListBoxPopup || !combo || !combo->view()) return rect;
        int needed = combo->view()->sizeHintForColumn(combo->modelColumn()) +
                     2 * (pixelMetric(PM_DefaultFrameWidth, nullptr, combo) + 2);
        if (combo->count() > combo->maxVisibleItems()) needed += pixelMetric(PM_ScrollBarExtent, nullptr, combo);
        if (needed <= rect.width()) return rect;
        if (combo->layoutDirection() == Qt::RightToLeft) rect.setLeft(rect.right() + 1 - needed);
        else rect.setWidth(needed);
        return rect;
    }
};
} // namespace

const AppTheme& AppTheme::current() {
    return darkInForce ? dark() : light();
}

AppThemeNotifier* AppTheme::notifier() {
    static AppThemeNotifier instance;
    return &instance;
}

void AppTheme::setDarkMode(bool dark) {
    if (applied && dark == darkInForce) return;
    darkInForce = dark;
    applied = true;
    // The platform styles of Windows draw many controls without the palette;
    // Fusion honours it in both themes.
    if (!dynamic_cast<RtlTextStyle*>(QApplication::style()))
        QApplication::setStyle(new RtlTextStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QApplication::setPalette(current().palette());
    qApp->setStyleSheet(current().styleSheet());
    Q_EMIT notifier()->changed(dark);
}

void AppTheme::setTextFamily(const QString& designFamily) {
    textFamilyInForce = designFamily;
    AppFonts::load();
    QApplication::setFont(AppFonts::textFont(designFamily));
    // Widgets under a style sheet take their font when polished: polish them
    // again so the shown ones change too.
    if (!qApp->styleSheet().isEmpty()) qApp->setStyleSheet(qApp->styleSheet());
}

QString AppTheme::textFamily() {
    return textFamilyInForce;
}

QPalette AppTheme::palette() const {
    QPalette palette(surfaceContainerLow(), pageBackground());
    palette.setColor(QPalette::Window, pageBackground());
    palette.setColor(QPalette::WindowText, text());
    // Input fields are outlined, not filled: they show the page under them.
    palette.setColor(QPalette::Base, pageBackground());
    palette.setColor(QPalette::AlternateBase, surfaceContainerLow());
    palette.setColor(QPalette::Text, text());
    palette.setColor(QPalette::Button, surfaceContainerLow());
    palette.setColor(QPalette::ButtonText, primary());
    palette.setColor(QPalette::Highlight, highlight());
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Link, primary());
    palette.setColor(QPalette::LinkVisited, primary());
    palette.setColor(QPalette::PlaceholderText, hint());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText());
    return palette;
}

QString AppTheme::styleSheet() const {
    // The fields inside spin boxes and combo boxes sit in their owner's frame.
    return QStringLiteral(
               "QLineEdit, QTextEdit, QPlainTextEdit { border: %1px solid %2; border-radius: %3px; }\n"
               "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border-color: %4; }\n"
               "QAbstractSpinBox QLineEdit, QComboBox QLineEdit { border: none; }\n")
        .arg(inputBorderWidth)
        .arg(inputBorder().name())
        .arg(inputBorderRadius)
        .arg(inputFocusBorder().name());
}

#include "moc_AppTheme.cpp"
