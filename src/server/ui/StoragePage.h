// src/server/ui/ holds the connection guard and its connection-lost dialog,
// read-only mode's frame, banner, explanation and input lock, the storage page
// and panel, the books password dialog, the server connection form and login
// dialogs; fields or screens that stay editable in read-only mode are marked
// with widgets/ViewerAllowed.h.
//
// The storage page (the storage panel under its own app bar, opened from the
// home screen and its database-sync box) and the connection dialog (the
// server form alone, opened by the connection-lost dialog, the read-only
// explanation and the phone page).
#pragma once

#include "auth/ui/ServerDialogSeams.h"

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class StoragePanel;

namespace StoragePage {

class Page final : public QWidget {
    Q_OBJECT
  public:
    explicit Page(QWidget* parent = nullptr);
    StoragePanel* panel() const { return m_panel; }

  private:
    StoragePanel* m_panel;
};

// The connection dialog: completes when it is closed in any way.
QCoro::Task<void> showDialog(QWidget* context);

// Makes the sign-in pages' storage screens these ones, and gives the
// backups card its way to the backup page.
void install(std::function<QWidget*()> backupPage = {});

} // namespace StoragePage
