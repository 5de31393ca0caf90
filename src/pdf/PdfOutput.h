// What the export options sheet returns and what every document service gives
// back.
#pragma once

#include "pdf/PdfPageFormat.h"

#include <QByteArray>
#include <QString>

enum class PdfExportAction { save, view, open, print };

struct PdfPrintOptions {
    PdfPageFormat size = PdfPageFormat::a5(); // as chosen, not yet turned
    bool landscape = true;
    bool colorMode = true;
    bool showSummary = true;
    PdfExportAction action = PdfExportAction::save;

    PdfPageFormat format() const { return size.turned(landscape); }
};

struct PdfOutput {
    QString path;
    QByteArray bytes;
    PdfPageFormat format;

    QString fileName() const { return path.section(QLatin1Char('/'), -1); }
};

#include <QMetaType>
Q_DECLARE_METATYPE(PdfPrintOptions)
