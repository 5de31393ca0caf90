// Where this computer keeps the books of every phone of its account.
#pragma once

#include <QString>

namespace Database {
// The documents folder followed by "/Accounting/Database"; resolveDbPath
// makes it when missing.
QString booksFolder();
} // namespace Database
