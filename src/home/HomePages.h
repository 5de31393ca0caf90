// Which page each home tile and header action opens. One table maps each
// tile's permission key, and the backup, storage, settings and rates pages,
// to a page factory. Every key the home page offers has one (a test walks them).
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace HomePages {

// The pages that are not tiles.
inline constexpr const char* backupPage = "page.backup";
inline constexpr const char* storagePage = "page.storage";
inline constexpr const char* settingsPage = "page.settings";
inline constexpr const char* ratesPage = "page.rates";

using Factory = std::function<QWidget*()>;

// The factory of a key; empty for a key no page has.
Factory factoryFor(const QString& key);

// The page of a key; nullptr (and a line in the developer log) for a key
// no page has.
QWidget* makePage(const QString& key);

// Opens the page of a key on the page stack of `from`; nothing for a key no
// page has.
void open(const QWidget* from, const QString& key);

} // namespace HomePages
