// The balance sheet of the business as of now: money in each account, what
// persons owe and are owed, cheques not yet cashed, stock at its default
// purchase price and the VAT balance, in one report currency.
#pragma once

#include "container/JsonTape.h"
#include "core/DecimalMath.h"
#include "reports/FinancialPositionService.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class CurrencyConverter;
class PersonBalanceIndex;

namespace FinancialPositionService {

struct PartyBalance {
    double balance = 0;
    QString name;
};

// Immutable; amounts in the report currency.
class FinancialPosition {
  public:
    struct Figures {
        // Every bank account, then every cash box, with "_balance" (report
        // currency) and "_balanceOriginal" (its own); without "Movements".
        Json accounts = Json::array();
        double receivables = 0;
        double payables = 0; // positive
        double chequesReceivable = 0;
        double chequesPayable = 0;
        double inventory = 0;
        double vatBalance = 0;               // positive when owed
        std::vector<PartyBalance> debtors;   // largest first
        std::vector<PartyBalance> creditors; // most negative first
        QStringList notes;
        QString currency;
    };
    explicit FinancialPosition(Figures figures) : m(std::move(figures)) {}

    const Json& accounts() const { return m.accounts; }
    double receivables() const { return m.receivables; }
    double payables() const { return m.payables; }
    double chequesReceivable() const { return m.chequesReceivable; }
    double chequesPayable() const { return m.chequesPayable; }
    double inventory() const { return m.inventory; }
    double vatBalance() const { return m.vatBalance; }
    const std::vector<PartyBalance>& debtors() const { return m.debtors; }
    const std::vector<PartyBalance>& creditors() const { return m.creditors; }
    const QStringList& notes() const { return m.notes; }
    const QString& currency() const { return m.currency; }

    // The "_balance" of every account.
    double cash() const;
    // A VAT credit is an asset, VAT owed a liability.
    double totalAssets() const;
    double totalLiabilities() const;
    double equity() const;

  private:
    Figures m;
};

// The lists the position reads, as the controllers hold them.
struct PositionBooks {
    JsonView persons{};  // "PersonsList"
    JsonView receipts{}; // "ReceiptList"
    JsonView payments{}; // "PaymentList"
    JsonView accounts{}; // as AccountConfig::allAccounts gives them
    JsonView products{}; // "ProductsList"
};

// A person's balance in the converter's target (positive: the person owes).
using PersonBalanceOf = std::function<double(JsonView person, CurrencyConverter& converter)>;

// The position of the books given. Balances come from `balanceOf` (the
// balance index in the program), the VAT balance as computed by the caller;
// the converter's notes are read after every conversion of the position.
FinancialPosition computeFinancialPosition(const PositionBooks& books, const PersonBalanceOf& balanceOf,
                                           const Decimal& vatBalance, CurrencyConverter& converter);
// The position of the open books: balances from `index` (one is built when
// none is given), the VAT balance from the tax service with the same converter.
FinancialPosition computeFinancialPosition(CurrencyConverter& converter, PersonBalanceIndex* index = nullptr);

// Each account (without its movements) with "_balance" and "_balanceOriginal".
Json accountsWithBalances(JsonView accounts, CurrencyConverter& converter);
Json accountsWithBalances(CurrencyConverter& converter);

// Stock of every stock-keeping product above zero at its default purchase price.
double inventoryValue(JsonView products, CurrencyConverter& converter);
double inventoryValue(CurrencyConverter& converter);

// The stock before the invoices (Database::productBase) plus the net of the
// "Exchange" entries.
double currentStockOf(JsonView product);

} // namespace FinancialPositionService
