// The start of the program after the toolkit: the long-lived controllers,
// the account service opening the remembered books, then the window with the
// route as its first page.
#pragma once

#include "app/MainWindow.h"

#include <memory>
#include <qcoro/qcorotask.h>

// Registers the controllers, awaits the account service, then builds and
// shows the window. A failure is shown in a window of its own that offers to
// start again, to leave the remembered phone number (the phone page comes
// next), or to close; false when the user closed, and the caller ends the
// program. The program never ends without saying why.
QCoro::Task<bool> startUp(std::unique_ptr<MainWindow>& window);
