// The sections and tiles of the home screen: the fixed table of the seven
// sections and twenty-six tiles, and the visible sections for a permission
// check. The arrangements are handed sections without permission keys.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

struct HomeTileData {
    QString title;
    char32_t icon = 0;
    QColor color;
    // When present the tile is painted with this gradient instead of its colour.
    std::optional<std::pair<QColor, QColor>> gradient;
    std::function<void()> onTap;
    bool filledIcon = false;
    QString permissionKey;
};

struct HomeSectionData {
    QString title;
    char32_t icon = 0;
    QList<HomeTileData> tiles; // never empty
    QColor color() const { return tiles.isEmpty() ? QColor() : tiles.first().color; }
};

namespace HomeTiles {

// One row of the tile table.
struct TileEntry {
    int section; // 0 … 6
    const char* title;
    const char* permissionKey;
    unsigned color;
    char32_t icon;
    bool filled;
    unsigned gradientFrom = 0; // 0: no gradient
    unsigned gradientTo = 0;
};
struct SectionEntry {
    const char* title;
    char32_t icon;
};

const QList<SectionEntry>& sectionTable();
const QList<TileEntry>& tileTable();

// The sections in table order with the tiles `can` grants, in table order;
// a section left without a tile is dropped. `open` gives each tile's action.
QList<HomeSectionData>
visibleSections(const std::function<bool(const QString& key)>& can,
                const std::function<void(const QString& key, const QString& title)>& open);

} // namespace HomeTiles
