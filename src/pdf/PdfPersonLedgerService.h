// A person's account statement on paper: the ledger the dialog computed
// (entries, opening and closing, in its report currency), with a header, an
// optional summary bar and the six-column table, laid out left to right and
// saved in the reports folder.
#pragma once

#include "pdf/PdfDocument.h"
#include "pdf/PdfOutput.h"
#include "persons/PersonLedger.h"

#include <QColor>
#include <QString>

class PdfPersonLedgerService {
public:
    // Builds and saves the document; `size` as chosen, turned here. Throws on
    // any failure (a file-system one included).
    static PdfOutput generate(bool colorMode, const QString& groupLabel, bool landscape, const PdfPageFormat& size,
                              const Json& person, bool showItems, bool showSummary,
                              const PersonLedger::Ledger& ledger);

    // The document generate paints, not saved.
    static PdfDocument build(bool colorMode, const QString& groupLabel, bool landscape, const PdfPageFormat& size,
                             const Json& person, bool showItems, bool showSummary,
                             const PersonLedger::Ledger& ledger);

    // "کارتابل_" + the person's name made safe + "_" + today's Jalali date + ".pdf".
    static QString fileName(const Json& person);

    static QString _fmt(double value);
    // "---" for 0 or a moment the calendar cannot place.
    static QString _epochToJalali(std::int64_t millis);

    // Colours by role; black and white gives greys only.
    static QColor _debitColor(bool colorMode);
    static QColor _creditColor(bool colorMode);
    static QColor _rowBg(bool colorMode);
    static QColor _headerBg(bool colorMode);
    struct CellColors {
        QColor fill;
        QColor text;
    };
    static CellColors _totalDebitCellColors(bool colorMode);
    static CellColors _totalCreditCellColors(bool colorMode);
    static CellColors _finalBalanceCellColors(bool colorMode, double finalBalance);
};
