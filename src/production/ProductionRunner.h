// src/production/ holds the cost method being edited (CostMethodModel: rows,
// totals per currency, conversion, _numberInWords), the engine composing the
// products' production rules over one products list (ProductionEngine), a run
// (ProductionRunner: inputs, costs in the output's cost currency, shortages
// through ShortageQuestion, _produce writing stock, movements, expenses and the
// run in one group and taking it back by its tags when refused) and its
// reversal (reverseProductionRun, one group too).
//
// One production run: a cost method applied a number of times. The runner
// holds what the new production page enters, derives the figures the page
// shows, and writes the run: materials out of stock, the output in, the
// expenses paid from their accounts, the unit cost as the output's purchase
// price and the run record, all in one group of writes.
//
// Costs are in the cost currency, the output product's purchase price
// currency. Recipe amounts convert with the method's own rates when its
// final currency is the cost currency, otherwise (and expenses always) with
// the books' rates; an amount without a rate refuses the run.
//
// The runner shows nothing: _produce answers what happened and the page
// shows it. It must outlive a _produce it started.
#pragma once

#include "container/Json.h"
#include "core/DecimalMath.h"
#include "production/CostMethodModel.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The question asked when some component lacks stock and negative stock is
// allowed; the page asks it, tests answer it.
class ShortageQuestion {
  public:
    virtual ~ShortageQuestion() = default;
    // True to go on with stock below zero.
    virtual QCoro::Task<bool> confirmShortage() = 0;
};

struct ProduceResult {
    enum class Happened {
        // A run of this runner was under way: nothing was tried.
        busy,
        // No method, no output product or no multiplier: the form says which.
        incomplete,
        // Refused with a reason (shortage, missing rate, missing account,
        // read-only books, a write the books refused).
        refused,
        // The user said no to a question.
        declined,
        // The group of writes went to the books; outcome tells what became of it.
        written,
    };
    Happened happened = Happened::incomplete;
    WriteOutcome outcome = WriteOutcome::refused(QString());
    // For the toast: its caption and text.
    QString caption;
    QString message;
    QString runTag;

    // Only a stored run (or one kept whole for the server) is a success.
    bool succeeded() const { return happened == Happened::written && outcome.isDone(); }
};

// The run's figures in the cost currency.
struct ProductionCosts {
    Decimal components;
    Decimal expences;
    Decimal total;
    Decimal unit;
    // A currency with an amount and no rate to the cost currency.
    std::optional<QString> missingRate;
    // The first recipe row whose product was deleted: its material cannot be
    // taken from stock, so its cost would be charged for nothing.
    std::optional<QString> missingMaterial;
    // Why a figure is not what a run would take: it counts a deleted
    // material's line, or leaves out lines without a rate. Nothing when whole.
    std::optional<QString> componentsGap;
    std::optional<QString> expencesGap;
    std::optional<QString> gap() const { return componentsGap ? componentsGap : expencesGap; }
};

class ProductionRunner {
  public:
    static QString centralWarehouse() { return QStringLiteral("WHS_CENTRAL"); }

    // The page's inputs.
    QString costMethodTag;
    QString outputProductTag;
    QString materialsWarehouse = centralWarehouse();
    QString outputWarehouse = centralWarehouse();
    QString multiplierText = QStringLiteral("1");
    QString date;
    // Each {"CategoryTag", "CategoryName", "ItemTag", "ItemName", "Amount",
    // "Currency", "SourceTag", "SourceName", "SourceKind"}.
    Json pendingExpences = Json::array();
    ShortageQuestion* shortageQuestion = nullptr;

    bool tried() const { return m_tried; }
    bool busy() const { return m_busy; }

    std::optional<Json> _costMethod() const;
    // As the products queue will leave it.
    std::optional<Json> _outputProduct() const;
    double _multiplier() const;
    Decimal multiplierDec() const;
    // {"Name", "Unit", "RecipeQty", "Needed", "Price", "LineCost",
    // "ProductTag", "Stock", "Shortage", "Linked", "Tracked", "Missing",
    // "MissingRate"}. "Needed" and "Unit" are in the product's own unit;
    // "LineCost" in the cost currency. "Missing": its product was deleted;
    // "MissingRate": the currency without a rate that leaves it without a
    // cost, or null.
    Json _componentRows() const;
    bool _hasShortage() const;
    double _componentsCost() const;
    // Unconverted, by currency in first-seen order.
    CurrencyTotals _expencesByCurrency() const;
    double _expencesCost() const;
    ProductionCosts costs() const;
    // The cost currency's Persian name.
    QString _costCurrency() const;
    QString _outputCurrency() const;
    long long _nextProductionId() const;
    long long _nextExpenceId() const;

    // Why the run cannot be written as it stands, besides a shortage.
    std::optional<QString> refusal() const;
    // Why the run cannot go and its button is off, in the order the run
    // refuses: a deleted material, an amount without a rate, a shortage
    // while negative stock is not allowed. Nothing when it can go.
    std::optional<QString> blockReason() const;

    QCoro::Task<ProduceResult> _produce();

    // Texts the page shows.
    static QString shortageCaption() { return QStringLiteral("کمبود موجودی"); }
    static QString shortageText();
    static QString shortageQuestionText();
    static QString producedCaption() { return QStringLiteral("تولید شد"); }
    static QString missingRateText(const QString& currency);
    static QString missingMaterialText(const QString& material);
    static QString missingAccountText(const QString& name);
    // The one line a blocked run's button is off for.
    static QString shortageBlockedText();
    static QString missingMaterialBlockedText(const QString& material);
    static QString missingRateBlockedText(const QString& currency);
    // A figure that counts a deleted material, or leaves out amounts without a rate.
    static QString materialGapText(const QString& material);
    static QString rateGapText(const QString& currency);

    struct Snapshot;

  private:
    Snapshot snapshot() const;
    QCoro::Task<ProduceResult> write(const Snapshot& snap);

    bool m_tried = false;
    bool m_busy = false;
};
