// The cost method being edited: a product's recipe ("MasterList" of
// "ProductionDB") as the editor drives it. The model works on its own copy of
// the rows; the stored record changes only when _save replaces it.
//
// Row totals are Quantity × Price × Ref × the row's dimensions. Centimetre
// rows are not divided by 100 per dimension: a row keeps its total when it
// switches between its metre and centimetre units (the length grows by 100,
// the price per centimetre shrinks by 100).
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

// Currency code -> amount, in the order the currencies first appear.
using CurrencyTotals = std::vector<std::pair<QString, double>>;

class CostMethodModel {
  public:
    // A new cost method: its name, a new tag, no rows, no conversion.
    CostMethodModel();
    // A copy of a stored record; only positive rates are taken, totals are
    // not recomputed.
    static CostMethodModel opened(const Json& stored);

    static QString defaultName() { return QStringLiteral("نام محاسبه جدید"); }

    const QString& name() const { return m_name; }
    // Names of fewer than 3 characters (trimmed) are refused.
    bool setName(const QString& typed);
    const QString& tag() const { return m_tag; }
    const Json& rows() const { return m_rows; }
    const std::optional<QString>& finalCurrency() const { return m_finalCurrency; }
    void setFinalCurrency(std::optional<QString> code);
    // The rates stored with the record (code -> rate, only positive values),
    // carried over on save. Totals and runs take the books' rates instead.
    const Json& finalRates() const { return m_rates; }
    double adjustPercent() const { return m_adjustPercent; }
    void setAdjustPercentText(const QString& typed);
    // Something changed since opening or the last save.
    bool unsaved() const { return m_unsaved; }

    // The row operations; an index out of range changes nothing.
    void _addItem();
    // One choice of Database::productionComponentsFrom.
    void takeProduct(std::size_t row, const Json& component);
    void changeUnit(std::size_t row, const QString& unitName);
    void changeCurrency(std::size_t row, const QString& code);
    void setPriceText(std::size_t row, const QString& typed);
    // A typed fraction is kept: an integer when whole, else a real.
    void setQuantityText(std::size_t row, const QString& typed);
    void increaseQuantity(std::size_t row);
    // Stops at 0.
    void decreaseQuantity(std::size_t row);
    // key is "Length", "Width" or "Height".
    void setDimensionText(std::size_t row, const char* key, const QString& typed);
    void setNote(std::size_t row, const QString& typed);
    void _toggleEnable(std::size_t row);
    void _deleteRow(std::size_t row);
    // Recomputes and stores the row's "Total"; the new total.
    double totalRowCalculation(std::size_t row);

    // The totals of a record's rows and the method's figures, pure.
    static Decimal rowTotal(const Json& row);
    static CurrencyTotals totalsPerCurrency(const Json& rows);
    static CurrencyTotals adjustedTotals(const CurrencyTotals& totals, double adjustPercent);
    // The total in the final currency: the amount and whether every currency
    // had what it needed (the final currency itself or a positive rate).
    struct FinalTotal {
        double amount = 0;
        bool complete = true;
    };
    static FinalTotal finalTotal(const CurrencyTotals& adjusted, const QString& finalCurrency, const Json& rates);
    // The rates a production run uses, from the books' exchange rates, in the
    // form finalTotal takes: code -> units of that currency in one unit of the
    // final currency. Currencies without a rate (or a final currency without
    // one) are left out.
    static Json bookRates(const QString& finalCurrency, const QStringList& codes);
    // One currency's entry of bookRates; nothing without a rate.
    static std::optional<double> bookRate(const QString& finalCurrency, const QString& code);

    // Rows taken from a product that was deleted since (the run refuses
    // them), by index; `products` is the products list.
    static std::vector<std::size_t> goneRows(JsonView products, const Json& rows);
    // The names of the enabled rows among `gone` that a total counts: those
    // of `currency`, or of any currency when it is empty.
    static QStringList goneNames(const Json& rows, const std::vector<std::size_t>& gone,
                                 const QString& currency = QString());
    // goneRows over the books' products now.
    std::vector<std::size_t> _goneRows() const;
    // What the pages say of a gone row, and of a total that counts gone rows.
    static QString goneRowText() { return QStringLiteral("کالای این ردیف حذف شده است"); }
    static QString goneTotalText(const QStringList& names);

    CurrencyTotals _totalsPerCurrency() const { return totalsPerCurrency(m_rows); }
    CurrencyTotals _adjustedTotals() const { return adjustedTotals(_totalsPerCurrency(), m_adjustPercent); }
    // Nothing while no final currency is set; with the books' rates.
    std::optional<FinalTotal> _finalTotal() const;

    // The record to store; "CreateDate" from the record of the same tag in
    // the list when it has one.
    Json _buildSaveMap(JsonView masterList, std::int64_t now) const;
    // The list with the record replaced in its place, or appended.
    static Json withRecord(const Json& masterList, const Json& record);
    // Replaces or appends the record in "MasterList" and writes the list.
    // Nothing of the model is touched once the write started: the page
    // holding it may go meanwhile. Its owner hands the outcome to settle().
    QCoro::Task<WriteOutcome> _save();
    // A stored or queued save leaves nothing unsaved.
    void settle(const WriteOutcome& outcome);

  private:
    Json* rowAt(std::size_t row);
    void recompute(Json& row);

    QString m_name;
    QString m_tag;
    Json m_rows = Json::array();
    std::optional<QString> m_finalCurrency;
    Json m_rates = Json::object();
    double m_adjustPercent = 0;
    bool m_unsaved = false;
};

// The amount in Persian words, a space and the currency's name. A negative
// amount is said as "منفی" and the words of its size.
QString _numberInWords(double amount, const QString& currency);
