// The colour set of the ledger, list and report pages. Pages give their own
// pair of accents and ask anew on every paint, so a theme switch shows at once.
#pragma once

#include <QColor>

class AppTheme;

class LedgerTones {
public:
    static constexpr QRgb defaultAccentLight = 0xFF604E94;
    static constexpr QRgb defaultAccentDark = 0xFFC4B8E8;

    // The tones of the theme in force.
    static LedgerTones of(const QColor& accentLight = QColor::fromRgba(defaultAccentLight),
                          const QColor& accentDark = QColor::fromRgba(defaultAccentDark));
    // The tones of a chosen theme, for what is drawn for the other one.
    static LedgerTones inTheme(bool dark);

    // Borders and dividers of cards, report frames and unselected pills.
    static QColor line(const AppTheme& theme);

    bool isDark() const { return m_dark; }
    QColor accent() const { return m_dark ? m_accentDark : m_accentLight; }
    // Money and stock coming in, positive results.
    QColor inflow() const { return pick(0xFF81C784, 0xFF388E3C); }
    // Money and stock going out, negative results.
    QColor outflow() const { return pick(0xFFE57373, 0xFFD32F2F); }
    // Destructive actions and errors: the colours of outflow.
    QColor danger() const { return outflow(); }
    QColor warning() const { return pick(0xFFFFB74D, 0xFFEF6C00); }

    // The kinds of document, alike on every page that lists them.
    QColor sales() const { return pick(0xFFF28B96, 0xFFB23A48); }
    QColor purchases() const { return pick(0xFF8CC4F0, 0xFF1E6FA8); }
    QColor returns() const { return pick(0xFFFFD54F, 0xFF9E7026); }
    // Production runs, and cheques received.
    QColor production() const { return pick(0xFF80CBC4, 0xFF00796B); }
    // Expenses, costs and materials used.
    QColor cost() const { return pick(0xFFFFB74D, 0xFFA86034); }

private:
    LedgerTones(bool dark, const QColor& accentLight, const QColor& accentDark)
        : m_dark(dark), m_accentLight(accentLight), m_accentDark(accentDark) {}
    QColor pick(QRgb dark, QRgb light) const { return QColor::fromRgba(m_dark ? dark : light); }

    bool m_dark;
    QColor m_accentLight;
    QColor m_accentDark;
};
