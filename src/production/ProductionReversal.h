// Taking a production run back: the materials return to stock, the output
// leaves it, the run's expense records go with their account movements, and
// the run leaves "ProductionsList", all in one group of writes. The cost
// price the run wrote on its product stays.
#pragma once

#include "storage/WriteOutcome.h"

#include <QString>
#include <qcoro/qcorotask.h>

// The run is found again by its tag. An expense record the expense list no
// longer holds is passed over (its movement went with it); one that was
// moved to another account since loses its movement there. Refused while
// another reversal of the same run is under way, when the run is gone, and
// on read-only books; a reversal whose writes did not all take is taken
// back whole.
QCoro::Task<WriteOutcome> reverseProductionRun(QString runTag);

// Texts of its refusals.
QString reversalBusyText();
QString reversalRunGoneText();
