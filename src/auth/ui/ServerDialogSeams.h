// The two storage screens the sign-in pages open: the books password dialog
// and the server connection dialog. They belong to the server's screens,
// which link the sign-in pages and not the other way round, so the sign-in
// pages call them through hooks that the server's screens install at start.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// What the books password dialog answers. The texts come as typed, not
// trimmed; a field not shown gives "", a remember choice not shown true.
struct BooksPasswordEntry {
    QString current{};
    QString password{};
    bool remember = true;
};

// Every member has an explicit initialiser, so that leaving some out of a
// designated list draws no warning.
struct BooksPasswordOptions {
    // Show the new (or only) password.
    bool askNew = true;
    // A new password: "رمز جدید" with its repetition, at least 8 characters.
    bool confirm = false;
    // Show the current password first.
    bool current = false;
    QString message{};
    // Offer the choice to keep the password on this computer.
    bool remember = true;
};

namespace BooksPasswordDialog {
using Asker = std::function<QCoro::Task<std::optional<BooksPasswordEntry>>(QWidget* context, QString actionLabel,
                                                                          QString title, BooksPasswordOptions)>;
// The dialog the server's screens install; empty until then.
Asker& implementation();
// Asks for a books password over the window of `context`; nothing when the
// dialog was dismissed (or none is installed).
QCoro::Task<std::optional<BooksPasswordEntry>>
askBooksPassword(QWidget* context, QString actionLabel, QString title, BooksPasswordOptions options = {});
} // namespace BooksPasswordDialog

namespace StoragePage {
using Shower = std::function<QCoro::Task<void>(QWidget* context)>;
// The connection dialog the server's screens install; empty until then.
Shower& implementation();
// Completes when the dialog is closed (at once when none is installed).
QCoro::Task<void> showConnectionSettings(QWidget* context);
} // namespace StoragePage
