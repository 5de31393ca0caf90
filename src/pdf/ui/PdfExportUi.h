// The road every PDF takes after its page's button: the options sheet, the
// action on the saved file, the success dialog, and printing the saved bytes.
#pragma once

#include "pdf/PdfOutput.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QPrinter;

struct PdfPrintOptionsRequest {
    PdfPageFormat initialFormat = PdfPageFormat::a5();
    bool initialLandscape = true;
    bool showSummaryOption = false;
    QString title = QStringLiteral("خروجی با فرمت PDF");
};

// The sheet's content: tiles for paper, orientation, colour and summary, and
// the action buttons. Its tiles and buttons carry object names for tests.
class PdfPrintOptionsSheet final : public QWidget {
    Q_OBJECT
public:
    PdfPrintOptionsSheet(const QColor& accent, const PdfPrintOptionsRequest& request, QWidget* parent = nullptr);

    PdfPrintOptions choices(PdfExportAction action) const;
    // Object names: "tile-a4", "tile-a5", "tile-landscape", "tile-portrait",
    // "tile-color", "tile-bw", "tile-show", "tile-hide".
    bool isChosen(const QString& tile) const;
    QAbstractButton* tile(const QString& name) const;
    // How far a tile's look has gone from "not chosen" (0) to "chosen" (1);
    // the change takes kTileMs.
    double tileLevel(const QString& name) const;

    static constexpr int kTileMs = 180;

private:
    void refresh();
    void paintTile(QAbstractButton* tile, double level);

    QColor m_accent;
    PdfPageFormat m_format;
    bool m_landscape;
    bool m_colorMode = true;
    bool m_showSummary = true;
};

// Where printing asks the user for a printer: the system's dialog, or a test
// double.
class PdfPrintDialog {
public:
    virtual ~PdfPrintDialog() = default;
    // Sets the printer up; false when the user cancelled.
    virtual bool choose(QPrinter& printer, QWidget* parent) = 0;
    virtual bool canPrint() const = 0;

    static PdfPrintDialog& current();
    static void install(PdfPrintDialog* dialog); // not owned; nullptr: the system's
};

// The tasks take their output by reference: the caller keeps it until the
// task completes (GCC 12 mishandles class parameters copied into coroutines).
class PdfExportUi {
public:
    // Completes with the choices, or nothing when the sheet was closed
    // without an action.
    static QCoro::Task<std::optional<PdfPrintOptions>> showPdfPrintOptions(QWidget* page, QColor accent,
                                                                          PdfPrintOptionsRequest request = {});
    // Carries the action out, then (page still shown) the success dialog.
    static QCoro::Task<void> finishPdfExport(QColor accent, PdfExportAction action, QWidget* page, const PdfOutput& output);
    // The road of a table document: the options sheet, the document made
    // from the options chosen, their action on it, while the page still
    // shows. A failure is logged as `logLine` (a name or tag, never the rows)
    // with its cause and told over the page with the "خطا" toast.
    using DocumentMaker = std::function<PdfOutput(const PdfPrintOptions&)>;
    static QCoro::Task<void> exportDocument(QWidget* context, QColor accent, PdfPrintOptionsRequest request,
                                            QString logLine, DocumentMaker make);
    static QCoro::Task<void> showPdfSuccessDialog(QColor accent, bool alreadyOpened, QWidget* page, const PdfOutput& output);
    static QCoro::Task<void> printPdfOutput(const PdfOutput& output);
    // The print dialog, then the saved bytes page by page, each fitted to the
    // printer's page: the document is never laid out again.
    static QCoro::Task<void> printPdfBytes(const QByteArray& bytes, const PdfPageFormat& format, const QString& jobName);
    // Paints each page of the PDF bytes onto the printer; false when the
    // bytes are not a readable PDF.
    static bool renderToPrinter(const QByteArray& bytes, QPrinter& printer);

    // The success dialog's content; `print` empty: prints the output.
    static QWidget* successShell(const QColor& accent, bool alreadyOpened, const PdfOutput& output,
                                 std::function<void()> print);
    static QWidget* optionsShell(const QColor& accent, const PdfPrintOptionsRequest& request);

    // The page still stands in its window (not closed, not covered for good).
    static bool stillShown(const QPointer<QWidget>& page) { return page && page->isVisible(); }
};
