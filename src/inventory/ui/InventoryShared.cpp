#include "inventory/ui/InventoryShared.h"

#include "core/AmountText.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "rates/CurrencyConverter.h"
#include "reports/FinancialPositionService.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/LedgerTones.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace Inventory {

LedgerTones tones() {
    return LedgerTones::of(QColor::fromRgba(kAccentLight), QColor::fromRgba(kAccentDark));
}

QColor accent() {
    return tones().accent();
}

std::vector<Json> stockColumns(const Json& warehouses, const WarehouseService::StockIndex& index) {
    std::vector<Json> columns;
    if (!warehouses.is_array()) return columns;
    for (const Json& w : warehouses) {
        const Json& active = JsonFields::field(w, "IsActive");
        bool keep = active.is_null() || active == true;
        if (!keep) {
            const QString tag = WarehouseService::normalizeWarehouseTag(JsonFields::field(w, "Tag"));
            for (const auto& [product, stock] : index)
                if (WarehouseService::stockIn(stock, tag) != Decimal()) {
                    keep = true;
                    break;
                }
        }
        if (keep) columns.push_back(w);
    }
    return columns;
}

QString searchText(JsonView product) {
    return AmountText::searchKey(JsonFields::anyTextOf(product, "Name") + QLatin1Char(' ') +
                                 JsonFields::anyTextOf(product, "Code") + QLatin1Char(' ') +
                                 JsonFields::anyTextOf(product, "Barcode") + QLatin1Char(' ') +
                                 JsonFields::anyTextOf(product, "ID"));
}

QString normalizedQuery(const QString& query) {
    return AmountText::searchKey(query.trimmed());
}

std::vector<JsonView> stockRows(const std::vector<JsonView>& products, const QString& query) {
    const QString q = normalizedQuery(query);
    std::vector<JsonView> rows;
    for (JsonView p : products)
        if (q.isEmpty() || searchText(p).contains(q)) rows.push_back(p);
    std::stable_sort(rows.begin(), rows.end(), [](JsonView a, JsonView b) {
        return JsonFields::textOf(a, "Name") < JsonFields::textOf(b, "Name");
    });
    return rows;
}

Decimal valueOf(JsonView product, const Decimal& quantity, CurrencyConverter& converter) {
    if (quantity <= Decimal()) return {};
    const double price = FinancialPositionService::defaultPurchasePrice(product);
    const std::optional<QString> unit = FinancialPositionService::defaultPurchaseCurrency(product);
    return quantity * converter.dec(price, unit.value_or(QString()));
}

QString unitName(const QString& code) {
    const QString label = Database::unitLabel(code).trimmed();
    return label == QLatin1String("-") ? QString() : label;
}

QString unitOf(JsonView product) {
    return unitName(JsonFields::textOf(product, "Unit"));
}

PageKit::Column wideColumn(int maxWidth) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget;
    column->setMaximumWidth(maxWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(0);
    centre->addWidget(column, 1);
    centre->addStretch(0);
    scroll->setWidget(holder);
    return {scroll, column, layout};
}

QString persian(const QString& text) {
    return AmountText::localizeDigits(text);
}

QWidget* quantityText(const Decimal& quantity, bool bold, std::optional<QColor> colour) {
    const AppTheme& theme = AppTheme::current();
    QColor shown = colour.value_or(quantity < Decimal()    ? LedgerTones::of().outflow()
                                   : quantity == Decimal() ? theme.hint()
                                                           : theme.text());
    TextBlock* block = TextBuilders::text(persian(WarehouseService::formatQuantity(quantity)), 14,
                                          bold ? QFont::Bold : QFont::Normal, 1);
    block->setLayoutDirection(Qt::LeftToRight);
    block->setHorizontalAlignment(Qt::AlignHCenter);
    block->setColor(shown);
    return block;
}

QWidget* emptyNote(char32_t icon, const QString& title, const QString& text) {
    auto* note = new QWidget;
    note->setObjectName(QStringLiteral("emptyNote"));
    auto* column = new QVBoxLayout(note);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(8);
    auto* glyph = new QLabel(QString::fromUcs4(&icon, 1));
    QFont font(AppFonts::icons());
    font.setPixelSize(56);
    glyph->setFont(font);
    glyph->setAlignment(Qt::AlignHCenter);
    QPalette palette = glyph->palette();
    palette.setColor(QPalette::WindowText, accent());
    glyph->setPalette(palette);
    column->addWidget(glyph);
    TextBlock* heading = TextBuilders::text(title, 16, QFont::Bold);
    heading->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    TextBlock* body = TextBuilders::mutedText(text, 13);
    body->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(body);
    return note;
}

std::int64_t dateKey(JsonView transfer) {
    const QString latin = AmountText::normalizeNumbers(JsonFields::anyTextOf(transfer, "Date"));
    QString digits;
    for (QChar c : latin)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    bool ok = false;
    const qlonglong key = digits.left(18).toLongLong(&ok);
    return ok ? key : 0;
}

std::vector<JsonView> sortedTransfers(JsonView transfers) {
    std::vector<JsonView> list;
    if (transfers.is_array())
        for (JsonView t : transfers)
            if (t.is_object()) list.push_back(t);
    std::stable_sort(list.begin(), list.end(), [](JsonView a, JsonView b) {
        const std::int64_t ka = dateKey(a), kb = dateKey(b);
        if (ka != kb) return ka > kb;
        return JsonFields::numberOf(a, "ID") > JsonFields::numberOf(b, "ID");
    });
    return list;
}

} // namespace Inventory
