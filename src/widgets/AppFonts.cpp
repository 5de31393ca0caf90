#include "widgets/AppFonts.h"

#include <QDir>
#include <QFontDatabase>

namespace {
struct Alias {
    const char* design;
    QString (*family)();
};

const Alias aliases[] = {
    {"IRANSansX", &AppFonts::persian},
    {"IRANSansXLight", &AppFonts::persian},
    {"IRANSansXFaNum", &AppFonts::persianFaNum},
    {"IRANSansXLightFaNum", &AppFonts::persianFaNum},
    {"IRANSansXMediumFaNum", &AppFonts::persianFaNum},
    {"IRANSansXBoldFaNum", &AppFonts::persianFaNum},
    {"TitilliumWeb", &AppFonts::latin},
    {"JetBrainsMono", &AppFonts::mono},
    {"MaterialSymbolsRounded", &AppFonts::icons},
};
} // namespace

QStringList AppFonts::load() {
    static QStringList families;
    if (!families.isEmpty()) return families;
    const QDir dir(QStringLiteral(":/fonts"));
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        int id = QFontDatabase::addApplicationFont(dir.filePath(name));
        if (id < 0) continue;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family)) families << family;
    }
    for (const Alias& alias : aliases)
        QFont::insertSubstitutions(QString::fromLatin1(alias.design), {alias.family(), latin()});
    return families;
}

QFont AppFonts::fontFor(const QString& designFamily, qreal pointSize) {
    QString family = persianFaNum();
    for (const Alias& alias : aliases)
        if (designFamily == QLatin1String(alias.design)) family = alias.family();
    QFont font(family);
    font.setPointSizeF(pointSize);
    if (designFamily.contains(QLatin1String("Light")))
        font.setWeight(QFont::Light);
    else if (designFamily.contains(QLatin1String("Medium")))
        font.setWeight(QFont::Medium);
    else if (designFamily.contains(QLatin1String("Bold")))
        font.setWeight(QFont::Bold);
    return font;
}

QFont AppFonts::textFont(const QString& designFamily, qreal pointSize) {
    QFont font = fontFor(designFamily, pointSize);
    QStringList families{font.family(), fontFor(QStringLiteral("IRANSansXLight")).family(),
                         fontFor(QStringLiteral("TitilliumWeb")).family()};
    families.removeDuplicates();
    font.setFamilies(families);
    return font;
}
