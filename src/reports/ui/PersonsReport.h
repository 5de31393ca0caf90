// The persons report: every person with the opening balance, net sales, net
// purchases, money received and paid, the balance and whether the person
// owes, is owed or is settled, in the report currency, over all time, on the
// report table screen. A row opens the person's ledger; printing hands the
// visible rows to the report documents.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "rates/CurrencyConverter.h"
#include "reports/ui/ReportTableScreen.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class PersonBalanceIndex;

struct PersonsReportRow {
    // The record, in the persons list the report keeps while it shows it.
    JsonView person;
    QString name;
    QString group;
    double start = 0;
    double sell = 0;
    double buy = 0;
    double receipt = 0;
    double payment = 0;
    double balance = 0;
    // The report currency: what counts as settled depends on it.
    QString currency = QStringLiteral("IRT");

    // A copy of the record with "_start", "_sell", "_buy", "_receipt",
    // "_payment" and "_balance" added, as the document takes it.
    Json toJson() const;
};

// What the report reads, as views of the controllers' lists.
struct PersonsReportBooks {
    JsonView persons;
    JsonView groups;
    // The movement lists, in the order of PersonMovements::sources.
    std::array<JsonView, 6> movements{};
    // The controllers' values the views above look at.
    std::vector<JsonHold> kept;

    static PersonsReportBooks fromControllers();
};

class PersonsReport final : public QWidget {
    Q_OBJECT
  public:
    static constexpr QRgb kAccent = 0xFFCA7558;
    static constexpr char32_t kIcon = 0xF233;
    using Screen = ReportTableScreen<PersonsReportRow>;

    explicit PersonsReport(QWidget* parent = nullptr);
    ~PersonsReport() override;

    Screen* screen() const { return m_screen; }
    // The converter of the last computation (what the banner tells).
    const CurrencyConverter& converter() const { return m_converter; }
    // How many times the rows were computed.
    int builds() const { return m_builds; }

    // One row per person, in the list's order. The four movement columns
    // are summed in one pass over each list, each amount converted; the
    // balance is what `balanceOf` answers for the record (the balance index
    // on the page), so no second reading of the balance exists.
    static std::vector<PersonsReportRow> _buildRows(const PersonsReportBooks& books, CurrencyConverter& converter,
                                                    const std::function<double(JsonView)>& balanceOf);
    // The group's name, or empty.
    static QString _groupName(JsonView person, JsonView groups);
    static QString _personName(JsonView person);

    // The four movement columns: the amount with its sign, "—" for 0.
    static ReportCell _amountCell(const QColor& colour, double amount);
    // Opening balance and balance: the size in red (owes) or green (is
    // owed), "—" when settled in the currency.
    static ReportCell _balanceCell(const QColor& colour, double amount, const QString& currency);
    static ReportCell _statusBadge(double balance, const QString& currency);
    static std::vector<ReportColumn<PersonsReportRow>> _columns();

    // The print action over the rows shown, in their order; `context` is the
    // page stack, so it may finish after the report closed.
    static QCoro::Task<void> _exportPdf(QWidget* context, std::vector<PersonsReportRow> rows);

  private:
    void recompute();
    Screen::Config config(std::vector<PersonsReportRow> rows);
    QWidget* navigationContext() const;

    std::unique_ptr<PersonBalanceIndex> m_index;
    // The persons list the rows' views point into.
    JsonHold m_persons;
    CurrencyConverter m_converter;
    Screen* m_screen = nullptr;
    QTimer m_reload;
    int m_builds = 0;
};
