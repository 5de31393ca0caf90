#include "widgets/AppShortcuts.h"

#include <QComboBox>
#include <QKeyEvent>

namespace {
class CommandKeysPass final : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            (static_cast<QKeyEvent*>(event)->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            // Ignored and taken: the key rises to the parents.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

namespace AppShortcuts {

QString shortcutHintText(const QString& key) {
    return QStringLiteral("Ctrl+") + key;
}

QString shortcutTooltip(const QString& label) {
    return label + QStringLiteral("  (") + shortcutHintText(QStringLiteral("P")) + QLatin1Char(')');
}

void passCommandKeys(QComboBox* combo) {
    combo->installEventFilter(new CommandKeysPass(combo));
}

} // namespace AppShortcuts
