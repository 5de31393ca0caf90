// The income statement of a chosen period: the net result, four key
// figures, the statement itself, each product's gross profit and how the
// figures were made. It only arranges what the profit and loss calculator
// gives; it stores nothing.
#pragma once

#include "reports/ProfitLossService.h"
#include "reports/ui/StatementFrame.h"
#include "storage/Jalali.h"

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <memory>

class QPushButton;
class QVBoxLayout;
class ReportRangeBar;

class ProfitLossPage final : public QWidget {
    Q_OBJECT
  public:
    // Rows of the product card while it is not opened in full.
    static constexpr int kCollapsedProducts = 8;

    explicit ProfitLossPage(QWidget* parent = nullptr);

    static QColor kPlAccent();
    // The document's subtitle for a period.
    static QString exportSubtitle(const JalaliDate& from, const JalaliDate& to);

    const JalaliDate& from() const { return m_from; }
    const JalaliDate& to() const { return m_to; }
    const ProfitLossReport* report() const { return m_report.get(); }
    bool showAll() const { return m_showAll; }
    // How many times the report was computed since the page opened.
    int recomputeCount() const { return m_recomputes; }
    ReportRangeBar* rangeBar() const { return m_frame.rangeBar; }

    // Computes the report for the period and redraws.
    void _recompute();
    // The statement document of the report shown now.
    void _exportPdf();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setPeriod(const JalaliDate& from, const JalaliDate& to);
    void redraw();
    void toggleShowAll();
    void fillProducts();
    QString unit() const;
    QWidget* _headline() const;
    QWidget* _stats() const;
    QWidget* _statement() const;
    QWidget* _breakdown();
    QWidget* _notes() const;

    JalaliDate m_from;
    JalaliDate m_to;
    std::shared_ptr<const ProfitLossReport> m_report;
    bool m_showAll = false;
    bool m_wide = false;
    int m_recomputes = 0;

    StatementParts::Frame m_frame;
    QVBoxLayout* m_productRows = nullptr;
    QPushButton* m_showAllButton = nullptr;
    QTimer m_recomputeSoon;
};
