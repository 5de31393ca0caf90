// The question a form asks when the record it opened changed or vanished on
// another computer: take theirs, or keep mine (naming what it overwrites).
#pragma once

#include "core/OpenedRecord.h"

#include <QColor>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace StaleRecordDialog {

// Asks over the window of `context`; a dismissed dialog is a cancel. The
// buttons are named "takeTheirs" and "keepMine".
QCoro::Task<OpenedRecord::Answer> ask(QWidget* context, QColor accent, OpenedRecord::Question question);
// The same, as the question a form hands to OpenedRecord::settle.
OpenedRecord::Ask asker(QWidget* context, QColor accent);
// Taking theirs: the form gives its place in the page stack to a fresh one
// opened on the live record (deleted when the form is not on top).
void reopen(QWidget* form, QWidget* fresh);

} // namespace StaleRecordDialog
