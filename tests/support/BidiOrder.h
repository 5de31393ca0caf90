// Where a character lands when a text is laid out the way a window of its own
// (a tooltip, a popup list) lays it out: as a left-to-right paragraph.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <utility>

namespace BidiOrder {

// The cursor's horizontal place before each of `at` and `at + 1`.
inline std::pair<qreal, qreal> cursorsAround(const QString& text, int at, const QFont& font) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    return {line.cursorToX(at), line.cursorToX(at + 1)};
}

// Whether the character at `at` is written right to left there: the cursor
// before it stands to the right of the cursor after it.
inline bool writtenRightToLeft(const QString& text, int at, const QFont& font = QFont()) {
    const auto [before, after] = cursorsAround(text, at, font);
    return before > after;
}

// The horizontal place of the cursor before the character at `at`.
inline qreal cursorX(const QString& text, int at, const QFont& font = QFont()) {
    return cursorsAround(text, at, font).first;
}

// Where the glyph of the character at `at` is drawn, from the left, in one
// line of the given direction (a label of the page's own direction).
inline qreal drawnX(const QString& text, int at, const QFont& font = QFont(),
                    Qt::LayoutDirection direction = Qt::RightToLeft) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns(at, 1);
    return runs.isEmpty() || runs.first().positions().isEmpty() ? -1 : runs.first().positions().first().x();
}

} // namespace BidiOrder
