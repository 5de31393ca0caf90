// How much of a row's product is left where the row takes it from.
#pragma once

#include <QString>

struct StockCheckResult {
    bool outOfStock = false;
    bool lowStock = false;
    double available = 0;
    double minStock = 0;
    QString name;
    QString warehouseName;

    bool operator==(const StockCheckResult&) const = default;
};
