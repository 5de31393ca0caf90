// Connects the books' hub to the window: its toasts, redraws and theme
// switches land in the main window.
#pragma once

class MainWindow;

// Registers the long-lived data controllers in their fixed order.
void registerControllers();
// Lets the hub show toasts in the window, redraw its pages and switch the theme.
void installCoreHooks(MainWindow& window);
