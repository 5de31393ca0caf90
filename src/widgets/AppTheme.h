// The light and the dark theme of the program, and the switch between them.
//
// Each theme is the Material 3 baseline scheme of its brightness with the
// program's own colours laid over it: primary and secondary, the page
// background (dark), the text of body, title and label styles, the input
// field outlines and the highlight. Screen elements read the colours of the
// theme in force through AppTheme::current(), and redraw on
// AppTheme::notifier()'s changed() (or on their palette's change).
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QRgb>
#include <QString>

class AppThemeNotifier final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void changed(bool dark);
};

class AppTheme {
public:
    static const AppTheme& light();
    static const AppTheme& dark();
    // The theme in force: light until setDarkMode(true).
    static const AppTheme& current();

    // Puts the light or the dark theme in force for the whole program: the
    // application palette and style sheet, and then changed(dark).
    static void setDarkMode(bool dark);
    static AppThemeNotifier* notifier();

    // The text font of every page, by its design name.
    static QString defaultTextFamily() { return QStringLiteral("IRANSansXLightFaNum"); }
    static void setTextFamily(const QString& designFamily);
    static QString textFamily();

    bool isDark() const { return dark_; }

    // The program's own colours.
    QColor primary() const { return QColor::fromRgba(c_.primary); }
    QColor secondary() const { return QColor::fromRgba(c_.secondary); }
    QColor pageBackground() const { return QColor::fromRgba(c_.pageBackground); }
    // Body, title and label text.
    QColor text() const { return QColor::fromRgba(c_.text); }
    // Display, large and medium headline and small body text: the light
    // theme's colour in both themes.
    QColor displayText() const { return QColor::fromRgba(c_.displayText); }
    QColor inputBorder() const { return QColor::fromRgba(c_.inputBorder); }
    QColor inputFocusBorder() const { return QColor::fromRgba(c_.inputFocusBorder); }
    static constexpr int inputBorderWidth = 1;
    static constexpr int inputBorderRadius = 4;
    QColor highlight() const { return QColor::fromRgba(c_.highlight); }

    // The baseline scheme's colours.
    QColor onPrimary() const { return QColor::fromRgba(c_.onPrimary); }
    QColor surface() const { return QColor::fromRgba(c_.surface); }
    QColor onSurface() const { return QColor::fromRgba(c_.onSurface); }
    QColor onSurfaceVariant() const { return QColor::fromRgba(c_.onSurfaceVariant); }
    QColor surfaceContainerLow() const { return QColor::fromRgba(c_.surfaceContainerLow); }
    QColor surfaceContainerHighest() const { return QColor::fromRgba(c_.surfaceContainerHighest); }
    QColor outline() const { return QColor::fromRgba(c_.outline); }
    QColor outlineVariant() const { return QColor::fromRgba(c_.outlineVariant); }
    QColor error() const { return QColor::fromRgba(c_.error); }
    QColor hint() const { return QColor::fromRgba(c_.hint); }
    QColor disabledText() const { return QColor::fromRgba(c_.disabledText); }

    QPalette palette() const;
    QString styleSheet() const;

private:
    struct Colours {
        QRgb primary, secondary, pageBackground, text, displayText, inputBorder, inputFocusBorder, highlight;
        QRgb onPrimary, surface, onSurface, onSurfaceVariant, surfaceContainerLow, surfaceContainerHighest;
        QRgb outline, outlineVariant, error, hint, disabledText;
    };
    AppTheme(bool dark, const Colours& colours) : dark_(dark), c_(colours) {}

    bool dark_;
    Colours c_;
};
