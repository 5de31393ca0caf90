// The value types the widget tests pass through QTest's data tables, declared
// once for every test of the program.
#pragma once

#include "storage/Jalali.h"
#include "widgets/SignedAmount.h"

#include <QMetaType>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(JalaliDate)
Q_DECLARE_METATYPE(SignedAmount::Sign)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::function<std::unique_ptr<QWidget>()>)
