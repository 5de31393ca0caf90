// A statement's blocks as lines of text (kind, texts, tones and flags), so a
// test compares a whole document with one list and a failure names the block.
#pragma once

#include "pdf/PdfStatement.h"

#include <QStringList>

namespace StatementBlocks {

inline QString toneName(PdfTone tone) {
    switch (tone) {
    case PdfTone::normal:
        return QStringLiteral("normal");
    case PdfTone::positive:
        return QStringLiteral("positive");
    case PdfTone::negative:
        return QStringLiteral("negative");
    case PdfTone::accent:
        return QStringLiteral("accent");
    case PdfTone::warning:
        return QStringLiteral("warning");
    case PdfTone::muted:
        return QStringLiteral("muted");
    }
    return QStringLiteral("?");
}

// "text [tone]" with "b" for bold and "n" for numeric after the tone.
inline QString cellText(const PdfCell& cell) {
    QString flags = toneName(cell.tone);
    if (cell.bold) flags += QStringLiteral(" b");
    if (cell.numeric) flags += QStringLiteral(" n");
    return cell.text + QStringLiteral(" [") + flags + QLatin1Char(']');
}

inline QString cellsText(const std::vector<PdfCell>& cells) {
    QStringList parts;
    for (const PdfCell& cell : cells)
        parts << cellText(cell);
    return parts.join(QStringLiteral(" | "));
}

// One line per block, and one more per table row:
//   title: T | S            subhead: T [tone]         rule
//   line: L = V [tone] +emphasis +indent (note)       note: • T
//   stats: L = V [tone]; …  headline: L = V U [tone] (note)
//   table: H|H (w,w)  row: … total: …
inline QStringList describe(const PdfBlocks& blocks) {
    QStringList out;
    for (const auto& block : blocks) {
        if (auto* t = dynamic_cast<const PdfSectionTitle*>(block.get())) {
            out << QStringLiteral("title: ") + t->title +
                       (t->subtitle ? QStringLiteral(" | ") + *t->subtitle : QString());
        } else if (auto* s = dynamic_cast<const PdfSubhead*>(block.get())) {
            out << QStringLiteral("subhead: ") + s->text + QStringLiteral(" [") + toneName(s->tone) +
                       QLatin1Char(']');
        } else if (auto* l = dynamic_cast<const PdfLine*>(block.get())) {
            QString value = l->amount ? PdfStatementReportService::signedText(*l->amount)
                                      : l->valueText.value_or(QString());
            QString text = QStringLiteral("line: ") + l->label + QStringLiteral(" = ") + value +
                           QStringLiteral(" [") + toneName(l->tone) + QLatin1Char(']');
            if (l->emphasis) text += QStringLiteral(" +emphasis");
            if (l->indent) text += QStringLiteral(" +indent");
            if (l->note) text += QStringLiteral(" (") + *l->note + QLatin1Char(')');
            out << text;
        } else if (dynamic_cast<const PdfRule*>(block.get())) {
            out << QStringLiteral("rule");
        } else if (auto* n = dynamic_cast<const PdfNote*>(block.get())) {
            out << QStringLiteral("note: ") + (n->bullet ? QStringLiteral("• ") : QString()) + n->text;
        } else if (auto* st = dynamic_cast<const PdfStats*>(block.get())) {
            QStringList items;
            for (const PdfStatItem& item : st->items)
                items << item.label + QStringLiteral(" = ") + item.value + QStringLiteral(" [") +
                             toneName(item.tone) + QLatin1Char(']');
            out << QStringLiteral("stats: ") + items.join(QStringLiteral("; "));
        } else if (auto* h = dynamic_cast<const PdfHeadline*>(block.get())) {
            QString text = QStringLiteral("headline: ") + h->label + QStringLiteral(" = ") +
                           PdfStatementReportService::signedText(h->value) + QLatin1Char(' ') + h->unit +
                           QStringLiteral(" [") + toneName(h->tone) + QLatin1Char(']');
            if (h->note) text += QStringLiteral(" (") + *h->note + QLatin1Char(')');
            out << text;
        } else if (auto* table = dynamic_cast<const PdfTable*>(block.get())) {
            QStringList header(table->header.begin(), table->header.end());
            QStringList widths;
            for (double w : table->widths)
                widths << QString::number(w);
            out << QStringLiteral("table: ") + header.join(QLatin1Char('|')) + QStringLiteral(" (") +
                       widths.join(QLatin1Char(',')) + QLatin1Char(')');
            for (const auto& row : table->rows)
                out << QStringLiteral("row: ") + cellsText(row);
            if (table->total) out << QStringLiteral("total: ") + cellsText(*table->total);
        } else {
            out << QStringLiteral("?");
        }
    }
    return out;
}

// The blocks' lines that start with `prefix`.
inline QStringList starting(const QStringList& lines, const QString& prefix) {
    QStringList out;
    for (const QString& line : lines)
        if (line.startsWith(prefix)) out << line;
    return out;
}

} // namespace StatementBlocks
