// The translation table of the few texts that pages show through a text key.
// Two locales with the same keys in the same order.
#pragma once

#include <QString>
#include <utility>
#include <vector>

class TheTranslations {
public:
    using Table = std::vector<std::pair<QString, QString>>; // key → text, in table order

    // Locale keys "en_US" and "persian_US".
    static const std::vector<std::pair<QString, Table>>& keys();
    // The text of a key in a locale; a key the table lacks is shown as itself.
    static QString translate(const QString& key, const QString& localeKey = QStringLiteral("persian_US"));
};
