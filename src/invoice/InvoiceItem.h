// One invoice row in memory and its stored record. The cell texts are plain
// strings the editors bind to; the controller keeps the numbers.
#pragma once

#include "container/Json.h"

#include <QString>
#include <optional>

struct InvoiceItem {
    explicit InvoiceItem(QString tag);

    QString tag;
    QString controllerTag;
    QString product;
    QString productTag;
    QString note;
    bool enable = true;
    double quantity = 0;
    double price = 0;
    double discount = 0;
    QString discountMode = QStringLiteral("=");
    double discountPercent = 0;
    double totalPrice = 0;
    double finalPrice = 0;
    QString unit = QStringLiteral("عدد");
    QString sign;
    QString currency;
    double ref = 1;
    std::optional<double> length;
    std::optional<double> width;
    std::optional<double> height;
    QString sourceInvoiceTag;
    QString sourceItemTag;
    QString warehouse;
    Json priceSuggestions = Json::array();

    QString productText;
    QString noteText;
    QString quantityText;
    QString priceText;
    QString discountText;
    QString discountPercentText;

    // The cell texts from the values (the percent text is the discount
    // cell's own).
    void resetTexts();
    void dispose();

    Json toMap() const;
    static InvoiceItem fromMap(const Json& record);
};

// A quantity as its field shows it, a whole one without a fraction:
// 0 -> "0", 2 -> "2", 2.5 -> "2.5".
QString plainQuantityText(double value);
