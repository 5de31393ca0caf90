#include "home/HomeTiles.h"

namespace HomeTiles {

const QList<SectionEntry>& sectionTable() {
    static const QList<SectionEntry> table = {
        {"فروش", 0xF17E},           {"خرید", 0xE8CC},          {"حواله و چک", 0xEB70},
        {"هزینه و مالیات", 0xEF63}, {"اشخاص و خزانه", 0xF233}, {"کالا و تولید", 0xE1A1},
        {"گزارش مالی", 0xF190},
    };
    return table;
}

// "پیش‌ فروش" and "پیش‌ خرید" keep a blank after their zero-width non-joiner;
// the other joined titles hold the non-joiner alone.
const QList<TileEntry>& tileTable() {
    static const QList<TileEntry> table = {
        {0, "فاکتور فروش", "sell.factor", 0xFF009688, 0xEF6E, false},
        {0, "برگشت از فروش", "sell.return", 0xFFCA7558, 0xE860, false},
        {0, "پیش\u200c فروش", "sell.pre", 0xFF74A854, 0xF238, false},
        {0, "فروش بی\u200cسند", "sell.fast", 0xFF2EAC9F, 0xEB9B, false},
        {1, "فاکتور خرید", "buy.factor", 0xFF08748F, 0xE8CC, false},
        {1, "برگشت از خرید", "buy.return", 0xFFA86034, 0xE860, false},
        {1, "پیش\u200c خرید", "buy.pre", 0xFF20AACD, 0xF238, false},
        {1, "خرید بی\u200cسند", "buy.fast", 0xFF1699BA, 0xEB9B, false},
        {2, "دریافتی\u200cها", "finance.receipt", 0xFF42702C, 0xF1E5, false},
        {2, "پرداختی\u200cها", "finance.payment", 0xFFF4511E, 0xF1E1, false},
        {2, "دفتر چک", "finance.checkbook", 0xFF2B60BD, 0xE70D, false},
        {3, "حقوق و دستمزد", "payroll.manage", 0xFFDC9E2B, 0xF8D9, false},
        {3, "هزینه\u200cها", "finance.expense", 0xFF9E7026, 0xEF63, true},
        {3, "مالیات", "report.tax", 0xFF8F3726, 0xEB58, false},
        {4, "اشخاص", "people.persons", 0xFFE65870, 0xF0D3, true},
        {4, "گزارش اشخاص", "people.report", 0xFFF07075, 0xF233, false},
        {4, "بانک\u200cها", "people.banks", 0xFF2A416A, 0xE84F, true},
        {4, "صندوق", "people.sandogh", 0xFF4D942C, 0xE2EB, true},
        {5, "کالا و خدمات", "product.products", 0xFF604E94, 0xF569, true},
        {5, "گزارش کالا و خدمت", "product.report", 0xFF907CCA, 0xE1A1, false},
        {5, "انبارداری", "product.inventory", 0xFF5C483C, 0xEBB8, true},
        {5, "الگوی محاسبه", "product.costMethod", 0xFF737373, 0xEA5F, false},
        {5, "تولید کالا", "product.production", 0xFF454545, 0xEBBC, false},
        {6, "سود و زیان", "report.profitLoss", 0xFF74A854, 0xE8E5, false, 0xFF4D942C, 0xFF35601F},
        {6, "گزارش مالی ریز", "report.ledger", 0xFF258786, 0xEF6E, false, 0xFF258786, 0xFF14595C},
        {6, "گزارش مالی کل", "report.financial", 0xFF2B60BD, 0xE84F, false, 0xFF2B60BD, 0xFF24395C},
    };
    return table;
}

QList<HomeSectionData>
visibleSections(const std::function<bool(const QString& key)>& can,
                const std::function<void(const QString& key, const QString& title)>& open) {
    QList<HomeSectionData> sections;
    for (int s = 0; s < sectionTable().size(); ++s) {
        HomeSectionData section{QString::fromUtf8(sectionTable()[s].title), sectionTable()[s].icon, {}};
        for (const TileEntry& entry : tileTable()) {
            const QString key = QString::fromLatin1(entry.permissionKey);
            if (entry.section != s || !can(key)) continue;
            HomeTileData tile;
            tile.title = QString::fromUtf8(entry.title);
            tile.icon = entry.icon;
            tile.color = QColor::fromRgba(entry.color);
            if (entry.gradientFrom)
                tile.gradient =
                    std::pair{QColor::fromRgba(entry.gradientFrom), QColor::fromRgba(entry.gradientTo)};
            tile.filledIcon = entry.filled;
            tile.permissionKey = key;
            tile.onTap = [open, key, title = tile.title] { open(key, title); };
            section.tiles.append(std::move(tile));
        }
        if (!section.tiles.isEmpty()) sections.append(std::move(section));
    }
    return sections;
}

} // namespace HomeTiles
