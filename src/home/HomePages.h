// Which page each home tile and header action opens. One table maps each
// tile's permission key, and the backup, storage, settings and rates pages,
// to a page factory; a page whose area is not built yet opens a placeholder
// page that says so. An area that builds its page swaps its factory in here.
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

// The factory of a key; empty while its page is not built.
Factory factoryFor(const QString& key);

// The page of a key: its own page, or a ComingLaterPage titled `title`.
QWidget* makePage(const QString& key, const QString& title);

// Opens the page of a key on the page stack of `from`.
void open(const QWidget* from, const QString& key, const QString& title);

} // namespace HomePages
