// src/pdf/ holds the PDF engine on QPdfWriter, QPainter and QTextLayout
// (PdfDocument: pages laid out first, then painted; right-to-left runs, tables
// whose header repeats and whose rows never split, every drawn item recorded
// for tests; each font's Unicode map completed after Qt wrote the file, so text
// copies whole), safe saving that steps aside from a file held by another
// program (PdfFileWriter, one file-name cleaner), the statement documents
// (PdfStatementReportService), the invoice (PdfInvoiceService, built from a
// PdfInvoiceContent taken from the open editor's controller, so the editor may
// close while the file is written), a person's account statement
// (PdfPersonLedgerService, printing the ledger the dialog computed) and a
// product's movements (PdfExchangeReportService, its link check and figures
// from ExchangeHistory); its screens in src/pdf/ui/: the options sheet, the
// success dialog, the viewer on QPdfView, printing the saved pages, the
// invoice's export road (InvoicePdfExport). Pages never link pdf: the program's
// adapters in src/app/ (PdfInvoiceExportFlow, PersonLedgerPdf,
// ExchangeReportPdf) are installed by installCoreHooks behind the pages' own
// interfaces.
//
// A document laid out before it is painted: pages of drawn items in points
// (top-left origin). Every item keeps what tests need (page, kind, rectangle,
// text, weight, size, colour); the writer paints exactly these items.
#pragma once

#include "pdf/PdfPageFormat.h"
#include "pdf/PdfText.h"

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <functional>
#include <memory>
#include <vector>

enum class PdfItemKind { Text, Box, Rule, Svg };

struct PdfItem {
    int page = 0;
    PdfItemKind kind = PdfItemKind::Text;
    QRectF rect;
    QString text;
    PdfWeight weight = PdfWeight::Regular;
    double size = 0;
    QColor color;          // text colour, or the border of a box
    QColor fill;           // box and rule fill; invalid for none
    double lineWidth = 0;  // box border
    double radius = 0;
    bool ltr = false;
    bool strike = false;
    QPointF origin;        // text: top left of the box it was laid out in
    std::shared_ptr<const PdfShapedText> shaped;
    QByteArray svg;
};

class PdfDocument {
public:
    // `format` is the page (already turned) with the document's own margins.
    explicit PdfDocument(PdfPageFormat format);

    const PdfPageFormat& format() const { return m_format; }
    int pageCount() const { return m_pages; }
    int addPage();
    const std::vector<PdfItem>& items() const { return m_items; }
    std::vector<PdfItem> itemsOn(int page) const;
    const PdfGlyphTexts& glyphTexts() const { return m_glyphTexts; }

    std::shared_ptr<const PdfShapedText> shape(const QString& text, const PdfTextStyle& style, double width);
    // A text in a box `width` wide whose top left is `topLeft`; returns its height.
    double addText(int page, QPointF topLeft, double width, const QString& text, const PdfTextStyle& style);
    void addShaped(int page, QPointF topLeft, std::shared_ptr<const PdfShapedText> shaped, const PdfTextStyle& style);
    void addBox(int page, const QRectF& rect, const QColor& fill, const QColor& border = QColor(),
                double lineWidth = 0, double radius = 0);
    // A horizontal or vertical line as a thin filled rectangle.
    void addRule(int page, const QRectF& rect, const QColor& color);
    void addSvg(int page, const QRectF& rect, const QByteArray& svg);

private:
    PdfPageFormat m_format;
    int m_pages = 0;
    std::vector<PdfItem> m_items;
    PdfGlyphTexts m_glyphTexts;
};

// Lays blocks one under another between the margins, breaking pages as they
// fill; header and footer bands are reserved on every page and drawn at the
// end, when the page count is known.
class PdfFlow {
public:
    using Decorate = std::function<void(PdfDocument& doc, int page, int pageCount)>;

    PdfFlow(PdfDocument& doc, double headerHeight, double footerHeight);

    PdfDocument& doc() { return m_doc; }
    int page() const { return m_page; }
    double y() const { return m_y; }
    double left() const { return m_doc.format().left; }
    double width() const { return m_doc.format().width - m_doc.format().left - m_doc.format().right; }
    double top() const { return m_doc.format().top + m_headerHeight; }
    double bottom() const { return m_doc.format().height - m_doc.format().bottom - m_footerHeight; }
    double remaining() const { return bottom() - m_y; }
    bool atPageTop() const { return m_y <= top() + 0.001; }

    void newPage();
    // Starts a new page unless `height` fits below (an empty page takes anything).
    void ensure(double height);
    void advance(double height) { m_y += height; }
    // Draws the header and footer of every page.
    void finish(const Decorate& decorate);

private:
    PdfDocument& m_doc;
    double m_headerHeight;
    double m_footerHeight;
    int m_page = 0;
    double m_y = 0;
};

struct PdfTableCell {
    QString text;
    PdfTextStyle style;
    QColor fill; // invalid: the row's
};

struct PdfTableRow {
    std::vector<PdfTableCell> cells;
    QColor fill; // invalid: none
};

// A table across the flow's width: columns share it by flex weight, rows are
// never split, the header row is repeated on each page when asked.
struct PdfTableLayout {
    std::vector<double> widths;
    PdfTableRow header;
    bool repeatHeader = true;
    std::vector<PdfTableRow> rows;
    bool rightToLeft = true; // the first column at the right edge
    double padding = 3;
    QColor grid = QColor(0xBD, 0xBD, 0xBD);
    double gridWidth = 0.5;

    void layout(PdfFlow& flow) const;
};
