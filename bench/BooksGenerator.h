// Large, realistic books made the same way every time: 200 persons, 50
// products whose stock movements list every invoice row that sold them, and
// any number of sell invoices of five rows spread over the years 1403 and
// 1404. The same count gives the same values, and so the same stored texts.
// Shared by the opening benchmark and the tests that pin the opening down.
// The wide shape is a bigger shop: 2,000 persons, 3,000 products (a few sell
// far more often than the rest) and the long texts a shop types: addresses,
// descriptions and notes of 100-300 characters.
#pragma once

#include "container/Json.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace BooksGenerator {

inline constexpr int kPersons = 200;
inline constexpr int kProducts = 50;
inline constexpr int kRowsPerInvoice = 5;
inline constexpr int kWidePersons = 2'000;
inline constexpr int kWideProducts = 3'000;

enum class Shape { standard, wide };

struct Books {
    Json persons;  // "PersonsDB" / "PersonsList"
    Json products; // "ProductsDB" / "ProductsList", each with its "Exchange"
    Json invoices; // "SellDB" / "AccSellFactorsList", mode "AccSell"
};

Books make(int invoices, Shape shape = Shape::standard);

// Writes the books into the phone's books through the program's own path:
// Database::databaseInit, DataController::write of each list, then
// StorageService::flush. The caller has installed the folders and
// registered the controllers. Throws std::runtime_error when a write is not
// stored.
QCoro::Task<void> write(QString phone, const Books& books);

} // namespace BooksGenerator
