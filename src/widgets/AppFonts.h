// The bundled font families and their load at start-up. The program's stored
// settings name families by their design names ("IRANSansXLightFaNum"); those
// names are mapped onto the bundled families as font substitutions.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class AppFonts {
public:
    // Loads every bundled font and installs the name substitutions. Returns the
    // families now available; safe to call more than once.
    static QStringList load();

    static QString persian() { return QStringLiteral("Vazirmatn"); }          // Latin digits
    static QString persianFaNum() { return QStringLiteral("Vazirmatn FD"); }  // Persian digits
    static QString latin() { return QStringLiteral("Titillium Web"); }
    static QString mono() { return QStringLiteral("JetBrains Mono"); }
    static QString icons() { return QStringLiteral("Material Symbols Rounded"); }

    // The bundled family behind a design font name, and the weight the name
    // implies ("…Light…" is light).
    static QFont fontFor(const QString& designFamily, qreal pointSize = 10);

    // The text font of the pages: the design family, then "IRANSansXLight" and
    // "TitilliumWeb" as fallbacks, each as its bundled family.
    static QFont textFont(const QString& designFamily, qreal pointSize = 10);
};
