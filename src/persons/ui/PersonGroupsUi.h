// The persons list's group pieces: the chips, the group manager and the
// dialog that moves the selected persons into a group.
#pragma once

#include "container/Json.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace PersonsUi {

// "All" first, then the stored groups in their order: key and shown name.
std::vector<std::pair<QString, QString>> _groupEntries();

// One chip per entry with its member count; a tapped chip reports its key.
class _GroupChipsBar final : public QWidget {
    Q_OBJECT
  public:
    _GroupChipsBar(const QString& selected, std::function<void(QString)> onTap, QWidget* parent = nullptr);
};

// The group manager; onDeleted receives the tag of each group deleted in it.
QCoro::Task<void> showPersonGroupsDialog(QWidget* context, std::function<void(QString)> onDeleted);

// Asks for the group the selected persons go to: the chosen tag ("" for no
// group), or nothing when cancelled or nothing was chosen.
QCoro::Task<std::optional<QString>> askMoveGroup(QWidget* context, int selectedCount);

} // namespace PersonsUi
