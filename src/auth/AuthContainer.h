// The account container "TovinelAuth": which phone's books open at start-up
// and the account service's session. Its keys, in one place.
#pragma once

#include <QString>

namespace AuthContainer {
inline const QString name = QStringLiteral("TovinelAuth");
inline const QString activePhone = QStringLiteral("ActivePhone");
inline const QString lastPhone = QStringLiteral("LastPhone");
inline const QString legacyMigrated = QStringLiteral("LegacyMigrated");
inline const QString token = QStringLiteral("Token");
inline const QString serverUrl = QStringLiteral("ServerUrl");
} // namespace AuthContainer
