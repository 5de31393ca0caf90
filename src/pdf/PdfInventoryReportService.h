// The inventory lists on paper: a title block on the first page and one
// table whose columns, cells, tones and summary row come finished from the
// inventory page; the header row repeats on every page and the pages are
// numbered "n / m". Saved in the reports folder under the list's name and
// today's Jalali date.
#pragma once

#include "pdf/PdfDocument.h"
#include "pdf/PdfOutput.h"

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

// The inventory page's print tones; the colours below are picked by this
// position, so the order matches the page's own tones.
enum class PdfInventoryTone { normal, accent, inflow, outflow, danger, muted };

struct PdfInventoryColumn {
    QString title;
    double flex = 1;
};

struct PdfInventoryCell {
    QString text;
    bool bold = false;
    PdfInventoryTone tone = PdfInventoryTone::normal;
    bool start = false; // at the reading start (the right) instead of centred
};

using PdfInventoryRow = std::vector<PdfInventoryCell>;

class PdfInventoryReportService {
  public:
    // `columns` and each row's cells in reading order, the first read first
    // (at the right); `size` as chosen, turned here.
    PdfInventoryReportService(bool colorMode, std::vector<PdfInventoryColumn> columns, bool landscape,
                              const PdfPageFormat& size, std::vector<PdfInventoryRow> rows, QString shopTitle,
                              QString subtitle, std::optional<PdfInventoryRow> summary, QString title);

    // Builds and saves the document; throws on any failure (nothing partial
    // is returned).
    static PdfOutput generate(bool colorMode, std::vector<PdfInventoryColumn> columns,
                              const QString& fileName, bool landscape, const PdfPageFormat& size,
                              std::vector<PdfInventoryRow> rows, const QString& shopTitle,
                              const QString& subtitle, std::optional<PdfInventoryRow> summary,
                              const QString& title);

    // The document generate paints, not saved.
    PdfDocument buildDocument() const;

    // The date, the title and the shop's name in one row, and the subtitle.
    void _title(PdfFlow& flow) const;
    // The table as laid out from the left edge: the row-number column last.
    PdfTableLayout _table() const;
    static QString _outputDirectory();
    // fileName + "_" + today's Jalali date + ".pdf", made safe.
    static QString documentName(const QString& fileName);

    static QColor _toneColor(PdfInventoryTone tone, bool colorMode);

  private:
    PdfTableRow fittedRow(const QString& label, const PdfInventoryRow& cells, const QColor& fill) const;

    bool m_color;
    std::vector<PdfInventoryColumn> m_columns;
    bool m_landscape;
    PdfPageFormat m_size;
    std::vector<PdfInventoryRow> m_rows;
    QString m_shopTitle;
    QString m_subtitle;
    std::optional<PdfInventoryRow> m_summary;
    QString m_title;
};
