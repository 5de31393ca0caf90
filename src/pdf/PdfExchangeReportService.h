// The movements document of one product or service: a header band, a
// summary bar (movements, out, in and, for stock-tracked goods, opening and
// current stock) and one table row per stored "Exchange" entry, in stored
// order, each checked against the invoice row that wrote it.
#pragma once

#include "container/Json.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfOutput.h"

#include <QString>
#include <cstdint>

class PdfExchangeReportService {
  public:
    // Builds and saves the document in the reports folder; throws on any
    // failure (nothing partial is returned). `size` is the paper as chosen,
    // not yet turned.
    static PdfOutput generate(bool colorMode, bool landscape, const PdfPageFormat& size, const Json& product);

    // Lays the document out without saving it (what generate paints).
    static PdfDocument build(bool colorMode, bool landscape, const PdfPageFormat& size, const Json& product);

    // "گزارش_" + the product's name made safe + "_" + today's Jalali date + ".pdf".
    static QString fileName(const Json& product);

    // The document number format over a stored value (number or text).
    static QString fmt(const Json& value);
    // Jalali yyyy/mm/dd of a local moment; "—" for 0 or less.
    static QString fmtDate(std::int64_t millis);
};
