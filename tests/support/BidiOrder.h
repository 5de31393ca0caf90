// Where a character lands when a text is laid out the way a window of its own
// (a tooltip, a popup list) lays it out: as a left-to-right paragraph.
#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

namespace BidiOrder {

// Whether the character at `at` is written right to left there: the cursor
// before it stands to the right of the cursor after it.
inline bool writtenRightToLeft(const QString& text, int at, const QFont& font = QFont()) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    return line.cursorToX(at) > line.cursorToX(at + 1);
}

// The horizontal place of the cursor before the character at `at`.
inline qreal cursorX(const QString& text, int at, const QFont& font = QFont()) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    return line.cursorToX(at);
}

} // namespace BidiOrder
