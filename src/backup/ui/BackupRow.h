// One stored backup on the backup page: its kind's badge, a box from which the
// zip can be dragged out (date, storage, size, phone, shop), and the restore
// and delete buttons. Stateless: the page makes the rows again on any change.
#pragma once

#include "backup/BackupService.h"

#include <QColor>
#include <QFrame>
#include <functional>

class QAbstractButton;
class FileDragBox;

class BackupRow final : public QFrame {
    Q_OBJECT
  public:
    // Odd positions get a faint tint; `narrow` stacks the row in two lines.
    BackupRow(const BackupEntry& entry, int position, bool busy, bool narrow, std::function<void()> onRestore,
              std::function<void()> onDelete, QWidget* parent = nullptr);

    // The kind's badge colour in the current theme.
    static QColor backupKindColor(BackupKind kind);
    static char32_t kindIcon(BackupKind kind);
    // The second line of the drag box: storage, size, phone and shop,
    // separated by "·" (figures in Persian digits).
    static QStringList detailParts(const BackupEntry& entry);

    const QString& file() const { return m_file; }
    QAbstractButton* restoreButton() const { return m_restore; }
    QAbstractButton* deleteButton() const { return m_delete; }
    FileDragBox* dragBox() const { return m_box; }

  private:
    QString m_file;
    QAbstractButton* m_restore = nullptr;
    QAbstractButton* m_delete = nullptr;
    FileDragBox* m_box = nullptr;
};
