#include "app/SystemDesktopShell.h"

#include <QDesktopServices>

bool SystemDesktopShell::openLocalUrl(const QUrl& url) {
    // Anything but a local file is refused: no command lines, no web links.
    if (!url.isLocalFile()) return false;
    return QDesktopServices::openUrl(url);
}
