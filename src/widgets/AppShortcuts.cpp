#include "widgets/AppShortcuts.h"

namespace AppShortcuts {

QString shortcutHintText(const QString& key) {
    return QStringLiteral("Ctrl+") + key;
}

QString shortcutTooltip(const QString& label) {
    return label + QStringLiteral("  (") + shortcutHintText(QStringLiteral("P")) + QLatin1Char(')');
}

} // namespace AppShortcuts
