// STAND-INS for two screens of the shared database server, which is not
// built yet; the sign-in pages reach them only through these names, so the
// server's own screens can replace this file.
//
// - BooksPasswordDialog::askBooksPassword is a small real dialog in the shape
//   the phone page uses: one password field and the choice to remember it.
//   The storage panel's fuller form (the current password, a repeated new
//   one) comes with the server.
// - StoragePage::showConnectionSettings only says that the connection
//   settings come with the server, and completes when that is closed.
#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

struct BooksPasswordEntry {
    QString current{};
    QString password{};
    bool remember = true;
};

// Every member has an explicit initialiser, so that leaving some out of a
// designated list draws no warning.
struct BooksPasswordOptions {
    QString message{};
    // Offer the choice to keep the password on this computer.
    bool remember = true;
};

namespace BooksPasswordDialog {
// Asks for the books password over the window of `context`; nothing when the
// dialog was dismissed. An empty password is refused inside the dialog.
QCoro::Task<std::optional<BooksPasswordEntry>>
askBooksPassword(QWidget* context, QString actionLabel, QString title, BooksPasswordOptions options = {});
} // namespace BooksPasswordDialog

namespace StoragePage {
// Completes when the dialog is closed.
QCoro::Task<void> showConnectionSettings(QWidget* context);
} // namespace StoragePage
