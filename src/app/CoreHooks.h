// src/app/ holds main.cpp, the start-up sequence (StartUp: the window at once
// with the route showing the books opening (OpeningPage), the controllers, the
// account service, then the route's gates), the main window, and CoreHooks,
// which lets the books' hub toast, redraw, switch the theme and pop to the
// first page in the window.
//
// Connects the books' hub to the window: its toasts, redraws, theme switches
// and returns to the first page land in the main window.
#pragma once

#include <QStringList>

class MainWindow;

// Registers the long-lived data controllers in their fixed order.
void registerControllers();
// Lets the hub show toasts in the window, redraw its pages, switch the theme
// and pop the pages back to the first one; each hook has one owner.
void installCoreHooks(MainWindow& window);
// The names of the pages' hooks that nothing installed; the pages' defaults
// do nothing, so the program does not start while one is missing.
QStringList missingHooks();
