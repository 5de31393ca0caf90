// Each phone's books in a database of their own, owned by a login role of
// their own that alone may connect to it. The server's administrator login
// makes or updates the role and the database once (copying the phone's rows
// out of the shared database); every computer then logs in as the role.
#pragma once

#include "server/PgBackend.h"
#include "storage/PgSettings.h"

#include <QString>
#include <qcoro/qcorotask.h>
#include <vector>

namespace PgRoles {

// The base user and every per-phone user ("TovinelAcc_…").
bool isTovinelPgUser(const QString& user);

// The texts of the two checks made before anything is sent.
QString badUserNameText();
QString noPasswordText();

// Makes the role `user` with `password` (or gives an existing role the new
// one), makes `target` owned by it (or takes the ownership of an existing
// one), lets only the role connect, and copies the phone's rows out of
// `source` when the target holds none of them. The password reaches the
// server only as a SCRAM verifier. Fails with UserFailure for a user name
// that is not a plain identifier or an empty password, before connecting.
QCoro::Task<void> createAppUser(PgSettings admin, QString source, QString target, QString password,
                                QString phone, QString user);
// Whether the role exists.
QCoro::Task<bool> roleExists(PgSettings admin, QString user);
// The server's version, read through the database "postgres" whatever the
// login's own database.
QCoro::Task<QString> test(PgSettings login);
// Copies the rows into the open target database, all or none, unless it
// already holds a row of the phone.
QCoro::Task<void> carry(PgConnection& target, std::vector<PgBackend::ForeignRow> rows, QString phone);
// The user name of the operating system's session ("USER", else
// "USERNAME"), trimmed; empty when neither is set.
QString osUserName();

} // namespace PgRoles
