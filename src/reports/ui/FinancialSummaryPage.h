// The overall financial report: today's position, the chosen period's result
// and cash flow, why the two differ, the persons who owe and are owed, and
// how the figures were made. It only arranges what the report calculators
// give; it stores nothing.
#pragma once

#include "rates/CurrencyConverter.h"
#include "reports/CashFlow.h"
#include "reports/FinancialPosition.h"
#include "reports/ProfitLossService.h"
#include "reports/ui/StatementFrame.h"
#include "storage/Jalali.h"

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <memory>

class QPushButton;
class ReportRangeBar;

class FinancialSummaryPage final : public QWidget {
    Q_OBJECT
  public:
    // What one computation gave, replaced whole by the next.
    struct Results {
        FinancialPositionService::FinancialPosition position;
        ProfitLossReport profitLoss;
        FinancialPositionService::CashFlowSummary cashFlow;
        CurrencyConverter converter;
    };

    explicit FinancialSummaryPage(QWidget* parent = nullptr);

    // Assets, profit, inflows; liabilities, loss, outflows.
    static QColor kPositive();
    static QColor kNegative();
    static QColor kSummaryAccent();
    // The document's subtitle for a period.
    static QString exportSubtitle(const JalaliDate& from, const JalaliDate& to);
    // Whether the difference between profit and the change in cash is worth a warning.
    static bool isLargeDifference(double netProfit, double netChange);

    const JalaliDate& from() const { return m_from; }
    const JalaliDate& to() const { return m_to; }
    bool showParties() const { return m_showParties; }
    const Results* results() const { return m_results.get(); }
    // How many times the figures were computed since the page opened.
    int recomputeCount() const { return m_recomputes; }
    ReportRangeBar* rangeBar() const { return m_frame.rangeBar; }

    // Computes the three results for the period and redraws.
    void _recompute();
    // The statement document of the figures shown now.
    void _exportPdf();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setPeriod(const JalaliDate& from, const JalaliDate& to);
    void redraw();
    void toggleParties();
    void applyParties();
    QWidget* _equityHeadline() const;
    QWidget* _stats() const;
    QWidget* _positionCard();
    QWidget* _partyLists() const;
    QWidget* _performanceCard() const;
    QWidget* _cashFlowCard() const;
    QWidget* _reconciliationCard() const;
    QWidget* _notesCard() const;
    QString unit() const;

    JalaliDate m_from;
    JalaliDate m_to;
    std::shared_ptr<const Results> m_results;
    bool m_showParties = false;
    bool m_wide = false;
    int m_recomputes = 0;

    StatementParts::Frame m_frame;
    QPushButton* m_partiesButton = nullptr;
    QWidget* m_parties = nullptr;
    QTimer m_recomputeSoon;
};
