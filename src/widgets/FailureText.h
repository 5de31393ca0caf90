// The text a page shows for a caught failure. Every page goes through it, so
// the wording of failures changes in one place.
#pragma once

#include <QString>
#include <exception>

// The failure as the storage (or the server layer, once installed) describes
// it; never throws.
QString failureText(std::exception_ptr failure);

class QWidget;

// A change kept on this computer for the server (WriteOutcome::kept, or a
// whole group in the outbox) is told the same way on every page: this caption
// over WriteOutcome::keptOfflineText(), shown in context's window. A page
// that wrote such a change is done with it and shows nothing of its own.
QString keptCaption();
void showKept(QWidget* context);
