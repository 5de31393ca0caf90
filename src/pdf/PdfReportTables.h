// The persons and products reports on paper: a title row (date, title,
// count) and one table of the rows the report showed, in its order, with an
// optional summary row. Pages run left to right; the header row is drawn
// once, on the first page.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfOutput.h"

#include <QString>
#include <vector>

class PdfProductsReportService {
  public:
    // Builds and saves the document in the reports folder; throws on any
    // failure. `size` is the paper as chosen, not yet turned. Each row is a
    // product record with the report's "_isService", "_tracks", "_low",
    // "_unit", "_stock", "_usage", "_min", "_sale" and "_purchase".
    static PdfOutput generate(bool colorMode, bool landscape, const PdfPageFormat& size,
                              const std::vector<Json>& rows, bool showSummary);
    // The document generate paints, not saved.
    static PdfDocument build(bool colorMode, bool landscape, const PdfPageFormat& size,
                             const std::vector<Json>& rows, bool showSummary);

    // "گزارش_کالا_و_خدمات_" + today's Jalali date + ".pdf".
    static QString fileName();
    static QString _fmt(double value);
};

class PdfPersonsReportService {
  public:
    // As the products document; the group names come from the persons
    // controller's "PersonsGroup". Each row is a person record with the
    // report's "_sell", "_buy", "_receipt", "_payment" and "_balance".
    static PdfOutput generate(bool colorMode, bool landscape, const PdfPageFormat& size,
                              const std::vector<Json>& rows, bool showSummary);
    static PdfDocument build(bool colorMode, bool landscape, const PdfPageFormat& size,
                             const std::vector<Json>& rows, bool showSummary, JsonView groups);

    // "گزارش_اشخاص_" + today's Jalali date + ".pdf".
    static QString fileName();
    // The "Name" of the row's group in `groups`; empty when it has none.
    static QString _groupName(const Json& row, JsonView groups);
    static QString _fmt(double value);
};
