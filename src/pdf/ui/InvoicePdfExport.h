// The road of an invoice's PDF button: the options sheet, a progress dialog
// nobody can click away, the document built from the open invoice and saved,
// then the chosen action; a failure ends in an error dialog.
#pragma once

#include "container/Json.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class InvoiceController;

class InvoicePdfExport {
public:
    // Completes with the saved file's path, or nothing when the user
    // cancelled or the export failed. `page` is the editor that asked: when it
    // is gone by the end, the file stays and nothing more is shown.
    static QCoro::Task<std::optional<QString>> runInvoiceExport(QWidget* page, QPointer<const InvoiceController> controller,
                                                                 QString mode, Json invoice, double balanceAfter = 0,
                                                                 double balanceBefore = 0,
                                                                 bool includeAccountStatus = false);

    static constexpr const char* kProgressName = "invoicePdfProgress";
    static constexpr const char* kErrorName = "invoicePdfError";
};
