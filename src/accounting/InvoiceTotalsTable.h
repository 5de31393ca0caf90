// The lines of an accounting invoice's totals table, read from its
// controller: what each line says, its amount text and whether its label
// opens a dialog.
#pragma once

#include <QString>
#include <vector>

class InvoiceController;

namespace InvoiceTotalsTable {

enum class Control { none, discount, vat, expences };

struct Line {
    QString label;
    QString amount;
    Control control = Control::none;
    // A small add sign before the label (VAT off, expenses).
    bool addIcon = false;
    bool operator==(const Line&) const = default;
};

std::vector<Line> lines(const InvoiceController& controller, bool receiveSide);
// The remaining amount in words with the money unit's name; struck through
// while more was paid than is due.
struct Words {
    QString text;
    bool struck = false;
};
Words remainingInWords(const InvoiceController& controller);
// Twelfths of the card the totals take at a window width.
int totalsFlex(int windowWidth);

} // namespace InvoiceTotalsTable
