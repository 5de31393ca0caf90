// The Persian text a user reads for a failure of the server, the network or
// the books: refusals by SQLSTATE, the program's own logins, an unreachable
// server. Never throws; an unknown failure is shown as its own text.
#pragma once

#include "storage/PgSettings.h"

#include <QString>
#include <exception>
#include <optional>

QString describePgError(std::exception_ptr error, const std::optional<PgSettings>& login = std::nullopt);
// The base user "TovinelAcc" or a phone's own user ("TovinelAcc_" and digits).
bool isTovinelPgUser(const QString& user);
// The server refused a statement for the data it carries (a data exception,
// SQLSTATE class 22, or a value past the server's limits, 54000): the same
// data sent again is refused again.
bool isPgContentRefusal(std::exception_ptr error);
