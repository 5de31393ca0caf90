// The persons list's group pieces: the chips, the group manager and the
// dialog that moves the selected persons into a group.
#pragma once

#include "container/Json.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;
class QTimer;

namespace PersonsUi {

// "All" first, then the stored groups in their order: key and shown name.
std::vector<std::pair<QString, QString>> _groupEntries();

// One chip per entry with its member count; a tapped chip reports its key.
// A group chip held down (or right-clicked) can be dropped on another
// place: the bar reports the old and new chip positions, "All" being 0.
class _GroupChipsBar final : public QWidget {
    Q_OBJECT
  public:
    _GroupChipsBar(const QString& selected, std::function<void(QString)> onTap,
                   std::function<void(int, int)> onReorder = {}, QWidget* parent = nullptr);
    static constexpr int kHoldMs = 500;
    // The chip being moved, or -1.
    int dragging() const { return m_from; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int chipAt(const QPoint& global) const;
    QList<QPushButton*> m_chips;
    std::function<void(int, int)> m_onReorder;
    QTimer* m_hold = nullptr;
    int m_pressed = -1;
    int m_from = -1;
};

// The group manager; onDeleted receives the tag of each group deleted in it.
QCoro::Task<void> showPersonGroupsDialog(QWidget* context, std::function<void(QString)> onDeleted);

// Asks for the group the selected persons go to: the chosen tag ("" for no
// group), or nothing when cancelled or nothing was chosen.
QCoro::Task<std::optional<QString>> askMoveGroup(QWidget* context, int selectedCount);

} // namespace PersonsUi
