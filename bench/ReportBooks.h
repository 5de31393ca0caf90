// One Jalali year of books for the report benchmarks: 36,000 accounting
// invoices of five rows over 3,000 products (with their stock movements and
// totals carrying 10 % VAT), 2,000 persons and 20,000 vouchers, six money
// accounts with 24,000 movements, 6,000 expenses, put into the controllers
// (no books open, so each list is set at once).
#pragma once

#include <cstddef>

namespace ReportBooks {

struct Counts {
    std::size_t invoices = 0, products = 0, persons = 0, vouchers = 0;
};

// Registers the data controllers and fills them.
Counts install();

} // namespace ReportBooks
