// The mobile number of the account the tests' books belong to.
#pragma once

#include <QString>

inline const QString kPhone = QStringLiteral("+989121234567");
