// The question asked before money leaves a cash box that would go below zero:
// one block per cash box (its name, the balance now and after) and the
// choice between "انصراف" and "ادامه".
#pragma once

#include "accounts/AccountConfig.h"

#include <QWidget>
#include <qcoro/qcorotask.h>
#include <vector>

class QLabel;

namespace OutflowWarningDialog {

inline constexpr QRgb kContinue = 0xFFF4511E;
inline constexpr QRgb kNegative = 0xFFC62828;

// A label, then the figure left to right: "−" and the whole magnitude, red
// when negative.
QWidget* balanceRow(const QString& label, double value);
// The dialog's body: the warning blocks and the question.
QWidget* body(const std::vector<AccountConfig::OutflowWarning>& warnings);
// Asks over the active window; true only for "ادامه".
QCoro::Task<bool> ask(std::vector<AccountConfig::OutflowWarning> warnings);
// Makes ask() the prompt of AccountConfig::confirmSandoghOutflow.
void install();

} // namespace OutflowWarningDialog
