// Network addresses as they may appear in messages and the developer log:
// never a query (it may hold keys) and never user info.
#pragma once

#include <QString>
#include <QUrl>

namespace Addresses {
// The address without user info, query or fragment.
QString shown(const QUrl& url);
// `text` with every form of the full address replaced by the shown one and
// the query cut out (Qt's error texts repeat the whole address).
QString scrubbed(const QString& text, const QUrl& url);
} // namespace Addresses
