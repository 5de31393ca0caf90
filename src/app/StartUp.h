// The start of the program after the toolkit: the window at once, showing the
// books opening, the long-lived controllers, the account service opening the
// remembered books, then the route's gates.
#pragma once

#include "app/MainWindow.h"

#include <memory>
#include <qcoro/qcorotask.h>

// Builds and shows the window, registers the controllers and awaits the
// account service while the window shows the sections opening, then shows
// the route. A failure is shown in a window of its own that offers to start
// again, to leave the remembered phone number (the phone page comes next), or
// to close; false when the user closed (the window is gone then), and the
// caller ends the program. The program never ends without saying why.
QCoro::Task<bool> startUp(std::unique_ptr<MainWindow>& window);

// The end of the run, after the event loop: the window with its pages and
// dialogs, then the controllers with their stores, the storage, the open
// containers and the hooks into the window, in that order.
void shutDown(std::unique_ptr<MainWindow>& window);
