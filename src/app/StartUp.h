// The start of the program after the toolkit: the long-lived controllers,
// the account service opening the remembered books, then the window with the
// route as its first page.
#pragma once

#include "app/MainWindow.h"

#include <memory>
#include <qcoro/qcorotask.h>

// Registers the controllers, awaits the account service, then builds and
// shows the window. A failure is shown in a window of its own and ends the
// event loop with code 1; the program never ends without saying why.
QCoro::Task<void> startUp(std::unique_ptr<MainWindow>& window);
