// One row of a report: the label (and an optional detail under it) at the
// start, the figure at the end in the same colour: a signed amount when one
// is given, else the value text as it is. A left inset keeps room free on the
// physical left, the figure's side in right to left.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class SignedAmount;
class TextBlock;

class ReportLine final : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        QString label{};
        QString value{};                // shown when there is no amount
        std::optional<double> amount{}; // rounded to a whole number
        bool showPlus = false;
        bool emphasised = false;
        QColor colour{};
        QString detail{}; // empty: none
        int leftInset = 0;
    };

    explicit ReportLine(Options options, QWidget* parent = nullptr);

    TextBlock* labelText() const { return m_label; }
    TextBlock* detailText() const { return m_detail; } // null without a detail
    SignedAmount* amount() const { return m_amount; }  // null without an amount
    TextBlock* valueText() const { return m_value; }   // null with an amount
    // The figure, whichever it is.
    QWidget* figure() const;

  private:
    TextBlock* m_label;
    TextBlock* m_detail = nullptr;
    SignedAmount* m_amount = nullptr;
    TextBlock* m_value = nullptr;
};
