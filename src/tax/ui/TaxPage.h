// src/tax/ui/ holds the tax page and the VAT payment dialog.
//
// The tax page: the VAT of a period chosen by dates or by Jalali season (the
// headline, the figures, the return summary, the four seasons of the year,
// the payments made with their dialog and reversal, the payroll income tax,
// the taxed invoices and the notes), and the two VAT settings new invoices
// start from. Every figure comes from one VatReport; the page only arranges it.
#pragma once

#include "pdf/PdfStatement.h"
#include "storage/Jalali.h"
#include "storage/WriteOutcome.h"
#include "tax/VatReport.h"

#include <QColor>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class LedgerTones;
class QAbstractButton;
class QBoxLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class ReportRangeBar;
class SwitchToggle;
class TextBlock;

class TaxPage final : public QWidget {
    Q_OBJECT
  public:
    enum class DocFilter { all, sales, purchases, returns };

    static constexpr QRgb kTaxAccentDark = 0xFFF0A08C;
    static constexpr QRgb kTaxAccentLight = 0xFFA3402B;
    // The fill of the payment buttons and the statement's colour, in both themes.
    static constexpr QRgb kPayFill = 0xFFA3402B;
    // Two columns from this body width on.
    static constexpr int kWideFrom = 1000;
    static constexpr int kWideMaxWidth = 1200;
    static constexpr int kNarrowMaxWidth = 720;
    // The taxed-invoices card lists this many until asked for all.
    static constexpr int kShortList = 12;
    // Narrower than this the invoice table scrolls sideways.
    static constexpr int kTableWidth = 760;

    // The VAT accent of the theme in force.
    static QColor kTaxAccent();
    // The colours that carry a meaning on the page, in the theme in force.
    static QColor salesTone();
    static QColor purchasesTone();
    static QColor amberTone();
    static QColor orangeTone();
    // The ledger tones built on the VAT accent.
    static LedgerTones tones();
    // A period's net: owed (also 0) in the outflow tone, a credit in the inflow tone.
    static QColor netTone(double net);
    // The balance to date: owed in the outflow tone, a credit in the inflow
    // tone, exactly 0 muted.
    static QColor balanceTone(double balance);

    explicit TaxPage(QWidget* parent = nullptr);

    // "تومان" for toman, else the currency's Persian name.
    static QString _unit(const QString& currency);
    static QString _unit(const VatReport& report) { return _unit(report.currency); }
    static bool _passes(const VatDocument& document, DocFilter filter);
    static char32_t _kindIcon(VatDocKind kind);
    static QColor _kindTone(VatDocKind kind);
    // The VAT statement's blocks of one report, in print order. Payments are
    // converted into the report's currency with the report's own converter.
    static PdfBlocks vatPdfBlocks(const VatReport& report);
    // The season (1 to 4) a day falls in.
    static int seasonOf(const JalaliDate& date) { return (date.month - 1) / 3 + 1; }

    const JalaliDate& from() const { return m_from; }
    const JalaliDate& to() const { return m_to; }
    const std::optional<VatReport>& report() const { return m_report; }
    DocFilter filter() const { return m_filter; }
    bool showAllDocs() const { return m_showAllDocs; }
    bool isWide() const { return m_wide; }
    // A payment is being recorded or reversed.
    bool paymentRunning() const { return m_paymentRunning; }
    // How many reports were computed since the page opened.
    int recomputeCount() const { return m_recomputes; }

    // The period, as the range bar, the season pills and rows set it.
    void _setRange(const JalaliDate& from, const JalaliDate& to);
    // A new report of the period, then the page redrawn.
    void _recompute();
    // "1403/04/01 تا 1403/04/31".
    QString _rangeLabel() const;
    // The season the period covers with its year ("تابستان 1403"), or "".
    QString _periodName() const;
    // The default "بابت دوره" of a payment: the period's season, else today's.
    QString defaultPaymentPeriod() const;
    void _exportPdf();
    void setFilter(DocFilter filter);
    void toggleShowAllDocs();

    // Records a payment through the dialog; one at a time.
    QCoro::Task<void> _recordPayment();
    // Asks, then reverses the payment and its account movement.
    QCoro::Task<void> _reversePayment(VatPayment payment);

    ReportRangeBar* rangeBar() const { return m_rangeBar; }
    QList<QAbstractButton*> seasonPills() const { return m_seasonPills; }
    QLineEdit* rateField() const { return m_rateField; }
    QList<QAbstractButton*> rateChips() const { return m_rateChips; }
    SwitchToggle* vatSwitch() const { return m_vatSwitch; }
    // The column that holds the sections, and its greatest width.
    QWidget* bodyColumn() const { return m_column; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Seasonal {
        JalaliDate start;
        JalaliDate end;
        // The end, or today when the end is still to come.
        JalaliDate reach;
        bool future = false;
    };
    static Seasonal seasonal(int year, int season, const JalaliDate& today);

    void buildFrame();
    QWidget* buildSeasonPresets();
    void refreshSeasonPresets();
    QWidget* buildSettingsCard();
    void refreshSettings();
    void typedRate(const QString& text);
    void chooseRate(double rate);
    // Not awaited by the control: the new value shows at once. Says so when
    // the books refused it.
    QCoro::Task<void> tellIfRefused(QCoro::Task<WriteOutcome> write);
    void redraw();

    QWidget* _headline(const VatReport& report) const;
    QWidget* _stats(const VatReport& report) const;
    QWidget* _emptyHint() const;
    QWidget* _returnCard(const VatReport& report) const;
    QWidget* _seasonsCard(const VatReport& report);
    QWidget* _seasonsCardPhone(const VatReport& report);
    QWidget* _paymentsCard(const VatReport& report);
    QWidget* _payrollCard(const VatReport& report) const;
    QWidget* _documentsCard(const VatReport& report);
    QWidget* _notes(const VatReport& report) const;

    JalaliDate m_from;
    JalaliDate m_to;
    std::optional<VatReport> m_report;
    DocFilter m_filter = DocFilter::all;
    bool m_showAllDocs = false;
    QString m_rateText;
    bool m_wide = false;
    bool m_phone = false;
    bool m_paymentRunning = false;
    int m_recomputes = 0;

    QWidget* m_frame = nullptr;
    ReportRangeBar* m_rangeBar = nullptr;
    TextBlock* m_seasonYear = nullptr;
    QList<QAbstractButton*> m_seasonPills;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QWidget* m_sections = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    // Kept through redraws, so that a rate being typed keeps its field.
    QPointer<QWidget> m_settingsCard;
    QLineEdit* m_rateField = nullptr;
    QList<QAbstractButton*> m_rateChips;
    SwitchToggle* m_vatSwitch = nullptr;
};
