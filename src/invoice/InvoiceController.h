// One open invoice, in any of the eight modes: its rows, vouchers and
// expenses, every total computed exactly, its number reservation, its money
// unit and, in the accounting modes, the stock movements its rows write into
// the products. The editors draw from it and change the invoice only through
// it; it is registered by the tab's tag.
#pragma once

#include "container/Json.h"
#include "core/ControllerRegistry.h"
#include "core/DecimalMath.h"
#include "core/OpenedRecord.h"
#include "core/SharedBooks.h"
#include "invoice/InvoiceItem.h"
#include "invoice/InvoiceManager.h"
#include "invoice/ReceiptEntry.h"
#include "invoice/ReturnCharge.h"
#include "invoice/StockCheckResult.h"

#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <vector>

class InvoiceController : public TaggedController {
    Q_OBJECT
public:
    // A renewal of the reservation is under way.
    bool renewing() const { return m_renewing; }
    InvoiceController();
    ~InvoiceController() override;

    // Shared: an opening under way keeps it while the controller may go.
    std::shared_ptr<InvoiceManager> manager;
    QString controllerTag;
    QString tag;
    int number = 0;
    std::optional<Invoice> reservation;
    QString factorMoneyUnit = QStringLiteral("IRT");
    QString buyerTag;
    QString warehouse = QStringLiteral("WHS_CENTRAL");
    QString originalInvoiceTag;
    int originalInvoiceId = 0;
    QString buyerNameText;
    QString buyerPhoneText;
    QString buyerAddressText;
    QString descriptionText;
    QString referenceIdText;
    std::vector<InvoiceItem> items;
    std::vector<ReceiptEntry> vouchers;
    Json expences = Json::array();
    bool description = false;
    bool includeAccountStatusInPdf = true;
    double lastTimeDiscount = 0;
    bool vatEnabled = false;
    double vatRate = 10;
    // A return that completes its reference: its VAT is what the reference's
    // VAT leaves, not the rate on its own base.
    std::optional<double> settledVat;
    // Stock check per row, by row tag: a result that arrives after its row
    // moved lands on that row, and one whose row is gone is dropped.
    std::map<QString, std::optional<StockCheckResult>> stockResults;
    QString mode;

    bool dirty() const { return m_dirty; }
    bool markDirty();
    bool markClean();
    // Every change counts, also one made while already unsaved. A save reads
    // the count when it builds its record and marks the invoice clean only
    // if nothing changed while it was being stored.
    quint64 editCount() const { return m_edits; }
    void markCleanAfter(quint64 editsSaved) {
        if (m_edits == editsSaved) markClean();
    }
    // A save the list in memory holds although the books did not store it
    // (the store sends it again by itself): the copy stored before it,
    // nothing inside for a new invoice. Dropping the edits takes it back; a
    // stored save forgets it.
    struct UnstoredSave {
        std::optional<Json> storedBefore;
    };
    std::optional<UnstoredSave> unstoredSave;
    void onClose() override;

    // --- Stored records ---
    QCoro::Task<void> initFromData(Json& data, bool isEdit, QString mode, bool fillGaps = false);
    void applySeed(const Json& seed);
    Json buildSavePayload(const Json& data, const QString& mode) const;
    // The keys a save writes from the editor, with their names, for the
    // question a save over an invoice changed on another computer asks
    // (totals follow the rows and are not named apart).
    static const FieldNames& savedFieldNames();

    // --- Rows ---
    InvoiceItem& addItem();
    void addReturnItem(const QString& product, const QString& productTag, const QString& sourceInvoiceTag,
                       const QString& sourceItemTag, const QString& unit, double price, double quantity,
                       const QString& warehouse);
    // A return of reference rows takes their share of the reference's
    // discounts and, completing it, the VAT left (ReturnCharge). True when a
    // figure changed.
    bool applyReturnCharge(const ReturnCharge& charge);
    // Drops the row and its stock result; its stock entry is the editor's to
    // remove (cleanExchangeForItem).
    void removeItem(int index);
    void recalculate(int index);
    // Every row recalculated at once (a new warehouse, a seed): their
    // products are read once and their stock entries go in one write.
    void recalculateAll();
    std::optional<StockCheckResult> stockResultAt(int index) const;
    static bool isStockMode(const QString& mode);

    // --- Totals ---
    double allItemsFinalPrice() const;
    double allItemsDiscount() const;
    double sumOfPurePrices() const;
    double sumOfExpences() const;
    double sumOfVouchers() const;
    double taxableAmount() const;
    double vatAmount() const;
    double factorFinalAmount() const;
    double remainingAmount() const;

    static double computeVat(double base, const QString& moneyUnit, double rate);
    void setVat(bool enabled, double rate);
    void adoptVatFrom(const Json& record);
    static QString vatRateLabel(double rate);

    void addExpence(const QString& name, const QString& tag, double amount);
    void updateExpence(int index, const QString& name, const QString& tag, double amount);
    void removeExpence(int index);
    void addVoucher(const ReceiptEntry& entry);
    void updateVoucher(int index, const ReceiptEntry& entry);
    void removeVoucher(int index);

    // --- Numbering ---
    // The previous number when the server (or, on local books, a record saved
    // meanwhile) moved it, else nothing. Throws NumberClaimFailed when the
    // server could not be asked.
    QCoro::Task<std::optional<int>> confirmNumber();
    // The last move was for a number another computer took.
    bool numberTakenElsewhere = false;
    // How often an open invoice renews its reservation: well inside its
    // lifetime, so other editors never see it lapse.
    static inline int reservationRenewalMs = int(InvoiceManager::lifetimeSeconds * 1000 / 3);
    // The caption and text telling that the number moved; the text names
    // another computer only when one took it.
    static std::pair<QString, QString> numberMovedTexts(int newNumber, int previousNumber, bool elsewhere);

    // --- Money units ---
    QStringList rowMoneyUnits() const;
    bool hasMixedRowMoneyUnits() const;
    std::vector<std::pair<QString, std::vector<int>>> rowNumbersByMoneyUnit() const;
    void syncMoneyUnitFromRows();
    // The money unit menu's choice.
    void chooseMoneyUnit(const QString& code);

    // --- Price suggestions ---
    static Json productPriceSuggestions(const Json& product, const QString& invoiceTag, const QString& mode,
                                        const QString& personTag);
    static std::optional<Json> lastPersonExchange(const Json& entries, const QString& invoiceTag,
                                                  const std::set<QString>& modes, const QString& personTag);
    void refreshPriceSuggestions();

    // --- Stock movements ---
    QString rowWarehouse(const InvoiceItem& row) const;
    // That warehouse's name as the screens show it.
    QString rowWarehouseName(const InvoiceItem& row) const;
    void setWarehouse(const QString& tag);
    void setRowWarehouse(int index, const QString& tag);
    QCoro::Task<std::optional<StockCheckResult>> syncStockExchange(int index);
    std::optional<StockCheckResult> _stockResult(const InvoiceItem& row, const Json& product) const;
    std::optional<StockCheckResult> stockCheck(int index) const;
    QCoro::Task<void> cleanExchangeForItem(QString rowTag, QString productTag);
    QCoro::Task<void> syncBuyerToExchanges();
    static QCoro::Task<void> reconcileFactorExchanges(std::optional<Json> record, QString invoiceTag, QString mode);
    // Tags of the invoices open in a controller now.
    static std::set<QString> openInvoiceTags();
    // The stock writes started by recalculate and not finished yet.
    int pendingStockWrites() const { return m_pendingStock; }

Q_SIGNALS:
    void dirtyChanged(bool dirty);
    // Every edit (each markDirty), also one made while already unsaved: a
    // quantity, discount, VAT rate or money unit may have moved the totals.
    void edited();
    void itemsChanged();
    void vouchersChanged();
    void expencesChanged();
    // A row's product cell should take the focus.
    void focusRequested(const QString& rowTag);
    // A stock write started by recalculate finished.
    void stockWriteDone();
    // A renewal of the reservation was written.
    void reservationRenewed();

private:
    // Renews the reservation while the invoice is open and not yet saved.
    void keepReservation();
    void renewReservation();
    int indexOfRow(const QString& rowTag) const;
    QString newRowTag() const;
    // A product as the stock writes still queued will leave it.
    std::optional<Json> productOf(const QString& productTag) const;
    // A row without its own warehouse takes the active one holding the most
    // when the invoice's holds less than it takes out.
    // The product is borrowed for the count and given back unchanged.
    void chooseRowWarehouse(InvoiceItem& row, Json& product, const Json& activeWarehouses) const;
    Json stockEntry(const InvoiceItem& row, bool tracks, std::int64_t now) const;
    // The rows' stock entries in one write; their checks by row tag.
    QCoro::Task<std::map<QString, std::optional<StockCheckResult>>>
    syncStockExchanges(std::vector<QString> rowTags);
    bool m_dirty = false;
    quint64 m_edits = 0;
    int m_pendingStock = 0;
    QTimer m_renewal;
    bool m_renewing = false; // one renewal at a time
};

// The person and the products an invoice names that its stored version
// (if any) does not, for the check before its save that none was deleted on
// another computer; what the stored invoice names a delete already keeps.
std::vector<SharedBooks::Named> namedRecordsOf(const InvoiceController& invoice,
                                               const std::optional<Json>& stored);
