// Opening a saved document with the desktop's PDF program, or showing its
// folder. Failures go to the developer log only.
#pragma once

#include <QString>

class PdfInvoiceService {
public:
    static void openFile(const QString& path);
    static void openFolder(const QString& path);
};
