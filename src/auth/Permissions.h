// The permission keys: which parts of the program a user who is not an
// administrator may use, in eight fixed groups, and the one rule that answers
// whether a user may use a key.
#pragma once

#include "container/Json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct FeaturePermission {
    QString key;
    QString label;
};

struct PermissionGroup {
    QString title;
    std::vector<FeaturePermission> items;
};

namespace Permissions {

// The eight groups in their order; built into the program, never stored.
const std::vector<PermissionGroup>& groups();
// The 29 keys, group by group in table order.
QStringList allPermissionKeys();
// The keys a new user who is not an administrator starts with.
QStringList defaultUserKeys();

// With the login switch off everything is allowed; otherwise only an active
// user may, an administrator everything, anyone else the keys of its
// "Permissions" list (compared exactly).
bool userCan(const std::optional<Json>& user, const QString& key, bool requireLogin);

} // namespace Permissions
