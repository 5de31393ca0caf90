// Runs of a text isolated left to right (U+2066 … U+2069) hold names and
// identifiers: a file name, an address. They keep their own Latin digits,
// so they are laid out in the Persian family without Persian digits, while
// the text around them keeps the pages' family.
#pragma once

#include "widgets/AppFonts.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>

namespace IsolatedRuns {

inline QList<QTextLayout::FormatRange> latinDigitFormats(const QString& text) {
    QList<QTextLayout::FormatRange> formats;
    qsizetype start = -1;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0x2066) {
            if (depth++ == 0) start = i;
        } else if (c == 0x2069 && depth > 0 && --depth == 0) {
            QTextLayout::FormatRange range;
            range.start = int(start);
            range.length = int(i - start + 1);
            range.format.setFontFamilies(QStringList{AppFonts::persian(), AppFonts::latin()});
            formats << range;
        }
    }
    return formats;
}

} // namespace IsolatedRuns
