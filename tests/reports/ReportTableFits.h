// Whether a report's wide table fits the window it stands in: no sideways
// scroll bar, every column it shows inside the view, and each shown figure
// or badge whole in its column (names may end in an ellipsis).
#pragma once

#include "reports/ui/ReportTableScreen.h"
#include "support/ControlFits.h"

#include <QScrollBar>
#include <QStringList>
#include <QTableView>

namespace ReportTableFits {

inline QStringList faults(ReportTableScreenBase* screen) {
    QStringList out = ControlFits::wideScrolls(screen);
    QTableView* table = screen->table();
    const int view = table->viewport()->width();
    for (int c = 0; c < screen->columnCount(); ++c) {
        if (!screen->columnShown(c)) continue;
        const int left = table->columnViewportPosition(c + 1);
        const int width = table->columnWidth(c + 1);
        if (left < 0 || left + width > view + 1)
            out << QStringLiteral("«%1» at %2..%3 of %4").arg(screen->columnLabel(c)).arg(left).arg(left + width).arg(view);
        for (const int row : screen->visibleIndices()) {
            const ReportCell cell = screen->cellOf(c, row);
            if (!cell.numeric && cell.kind != ReportCell::Kind::badge) continue;
            // The cell's box is inset 6 on each side.
            if (reportCellWidth(cell) > width - 12)
                out << QStringLiteral("«%1» cut in «%2», %3 wide").arg(cell.text, screen->columnLabel(c)).arg(width);
        }
    }
    return out;
}

} // namespace ReportTableFits
