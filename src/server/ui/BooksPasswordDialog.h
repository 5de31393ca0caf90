// The one dialog that asks for a books password or a new password: opening
// protected books, switching to them, turning protection on, changing and
// removing it, choosing a server connection password. It checks only the
// form of what is typed; whether a password is right is the caller's say.
#pragma once

#include "auth/ui/ServerDialogSeams.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace BooksPasswordDialog {
// The dialog itself; askBooksPassword reaches it once installed.
QCoro::Task<std::optional<BooksPasswordEntry>> show(QWidget* context, QString actionLabel, QString title,
                                                    BooksPasswordOptions options = {});
// The first rule that what was typed breaks, as the error line says it;
// nothing when it may be submitted.
std::optional<QString> refusal(const BooksPasswordOptions& options, const QString& current,
                               const QString& password, const QString& repeat);
// The least length of a new password, in UTF-16 units.
inline constexpr int kMinLength = 8;
} // namespace BooksPasswordDialog
