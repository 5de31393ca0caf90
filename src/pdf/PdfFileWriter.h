// Saving a finished PDF: safe file names, the output folders, the atomic
// write that steps aside from a copy another program holds open, and the text
// a failure shows the user.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class PdfFileWriter {
public:
    // Writes the bytes atomically as folder/wantedName. A file already there
    // is never replaced: the new one steps aside to "name (2).ext", "name
    // (3).ext" and on to "name (99).ext", as it does from a file another
    // program holds (at most 50 of those). Returns the path written, which
    // is what the user is shown. Throws PlatformError; a failed attempt
    // leaves no temporary file behind.
    static QString writeFileSteppingAside(const QByteArray& bytes, const QString& folder, const QString& wantedName);

    // The text to show for a failed export.
    static QString pdfErrorMessage(const std::exception& error);
    static QString pdfErrorMessage(std::exception_ptr error);

    // A name (without extension) safe on every system: the nine characters
    // Windows refuses become "_", control characters and bidi overrides go,
    // trailing dots and blanks go, device names ("CON", "COM1") are escaped,
    // ZWNJ stays; cut at a character boundary so that name + keep + " (50)"
    // + ".pdf" fits 255 bytes of UTF-8.
    static QString safeName(const QString& name, const QString& keep = QString());
    // safeName(name, suffix) + suffix + ".pdf".
    static QString documentFileName(const QString& name, const QString& suffix = QString());
    // "_" and today's Jalali date as yyyy-mm-dd, from the clock.
    static QString dateSuffix();
    // A saved document's file name as the program shows it: without ".pdf",
    // its date suffix as the Jalali date in Persian digits ("۱۴۰۵/۰۹/۲۶").
    // A name without that suffix is shown as it is, less the extension.
    static QString shownName(const QString& fileName);

    // Documents/Accounting/Reports (or PDF for invoices), created on demand.
    static QString reportsFolder();
    static QString invoicesFolder();

    // Held files tried before giving up, and the highest number a name takes
    // (two digits: safeName leaves room for " (50)").
    static constexpr int kMaxAttempts = 50;
    static constexpr int kMaxNumber = 99;
};
