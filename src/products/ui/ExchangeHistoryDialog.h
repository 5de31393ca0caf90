// The movement history of one product: its rows newest first, the figures,
// the audit of each invoice-made entry with removal of orphaned ones, and the
// print action, which goes through one replaceable report printer.
#pragma once

#include "container/Json.h"

#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

// Prints one product's movement report. The program installs the PDF one at
// start-up.
class ExchangeReportPrinter {
public:
    virtual ~ExchangeReportPrinter() = default;
    virtual QCoro::Task<void> printReport(QWidget* context, Json product) = 0;
    static ExchangeReportPrinter* installed();
    // Null takes the installed one away.
    static void install(ExchangeReportPrinter* printer);
};

class ExchangeHistoryView final : public QWidget {
    Q_OBJECT
public:
    explicit ExchangeHistoryView(Json product, QWidget* parent = nullptr);
    const Json& product() const { return m_product; }
    // Removal of one problem row, by its entry index in the built list.
    void deleteEntry(int entryIndex);
    void deleteAllOrphans();
    void printReport();
    bool isWriting() const { return m_writing; }
    // Never less than its minimum: a dialog sizes its card by these.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return QWidget::sizeHint().expandedTo(minimumSize()); }

Q_SIGNALS:
    void rebuilt();
    void writesDone();

private:
    void rebuild();
    QCoro::Task<void> askDeleteAll();
    QCoro::Task<void> drain();
    QWidget* timeline();

    Json m_product;
    QString m_unitName;
    QVBoxLayout* m_layout = nullptr;
    std::deque<std::vector<Json>> m_pending;
    bool m_writing = false;
};

namespace ExchangeHistory {
// Opens the history over the window of `context` and returns at once.
void showProductExchangeHistory(QWidget* context, const Json& product);
} // namespace ExchangeHistory
