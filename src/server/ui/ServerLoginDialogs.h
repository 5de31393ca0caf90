// The dialogs through which a computer gets the server connection password
// of a phone's books, and the administrator's login that creates them on the
// server. The steps that use them are StoragePanel's (ServerLoginDialogs.cpp).
#pragma once

#include "storage/PgSettings.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace ServerLoginDialogs {
// One button of a question: its label, the answer it gives, its look.
struct Choice {
    enum class Look { text, filled, danger, dangerText };
    QString label;
    int answer = 0;
    Look look = Look::text;
};
// A question in the common dialog; nothing when it was dismissed.
QCoro::Task<std::optional<int>> askChoice(QWidget* context, QColor accent, char32_t icon, QString title,
                                          QString text, QList<Choice> choices, int width);
// Whether to text the password (a connection or books password) to the phone.
QCoro::Task<bool> askSms(QWidget* context, QColor accent, QString phone, bool connection);

// What the connection-password dialog was closed with.
struct LoginAnswer {
    enum class Kind { none, typed, copy, sms };
    Kind kind = Kind::none;
    QString password{}; // typed: the field's text, trimmed
};
// Shows the saved password (masked until asked) with copy and SMS, and a
// field for another one.
QCoro::Task<LoginAnswer> loginDialog(QWidget* context, std::optional<QString> saved);
// true: make a new password; false: enter the existing one; nothing: cancel.
QCoro::Task<std::optional<bool>> askReplaceLogin(QWidget* context);
// The administrator's user name and password, or nothing when cancelled.
QCoro::Task<std::optional<PgSettings>> adminDialog(QWidget* context, PgSettings base);
// Shows the server's certificate fingerprint for comparison; the pasted text
// (maybe empty) when confirmed, nothing otherwise.
QCoro::Task<std::optional<QString>> certDialog(QWidget* context, QString fingerprint);
} // namespace ServerLoginDialogs
