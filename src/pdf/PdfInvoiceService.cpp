#include "pdf/PdfInvoiceService.h"

#include "platform/DesktopShell.h"
#include "platform/DevLog.h"
#include "platform/FileSystem.h"

#include <QUrl>

void PdfInvoiceService::openFile(const QString& path) {
    if (!DesktopShell::current().openLocalUrl(QUrl::fromLocalFile(path)))
        DevLog::write(QStringLiteral("Error opening file: the desktop could not open ") + path);
}

void PdfInvoiceService::openFolder(const QString& path) {
    const QString folder = FileSystem::folderOf(path);
    if (!DesktopShell::current().openLocalUrl(QUrl::fromLocalFile(folder)))
        DevLog::write(QStringLiteral("Error opening folder: the desktop could not open ") + folder);
}
