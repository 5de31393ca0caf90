// Asking the desktop to open a file or a folder. Only ever one local-file URL
// is handed over (one argument, never a command line read by a shell). The
// program installs the real desktop at start-up; tests install a double.
#pragma once

#include <QUrl>

class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    // False when the desktop refused or could not open it.
    virtual bool openLocalUrl(const QUrl& url) = 0;

    // The installed shell; until one is installed, one that opens nothing.
    static DesktopShell& current();
    // Installs a shell (not owned); nullptr restores the one that opens nothing.
    static void install(DesktopShell* shell);
};
