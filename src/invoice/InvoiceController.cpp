#include "invoice/InvoiceController.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/Units.h"
#include "inventory/WarehouseService.h"

#include <QTimer>

namespace {
Decimal dec(double value) { return DecimalMath::decOf(value); }

// A row's total, discount and final price from its quantity, price and
// multiplier.
void computeRowTotals(InvoiceItem& row) {
    const Decimal total = dec(row.quantity) * dec(row.price) * dec(row.ref);
    row.totalPrice = total.toDouble();
    if (row.discountMode == QLatin1String("%")) {
        // The percent applies to price x quantity; the multiplier stays out.
        const Decimal discount =
            DecimalMath::decDiv(dec(row.discountPercent), Decimal::fromInt(100)) * dec(row.price) * dec(row.quantity);
        row.discount = discount.toDouble();
        row.discountText = AmountText::formatNumber(QString::fromStdString(discount.toString()));
    }
    // A discount takes at most its row (a typed amount above it stays on
    // screen while the row's total is used), so no row goes below zero.
    if (total >= Decimal() && dec(row.discount) > total) row.discount = total.toDouble();
    row.finalPrice = (total - dec(row.discount)).toDouble();
}

// Never destroyed: every controller leaves it in its destructor, whenever
// that comes.
std::set<const InvoiceController*>& liveControllers() {
    static auto* all = new std::set<const InvoiceController*>;
    return *all;
}
} // namespace

InvoiceController::InvoiceController() {
    liveControllers().insert(this);
    connect(&m_renewal, &QTimer::timeout, this, &InvoiceController::renewReservation);
}
InvoiceController::~InvoiceController() { liveControllers().erase(this); }

std::set<QString> InvoiceController::openInvoiceTags() {
    std::set<QString> tags;
    for (const InvoiceController* controller : liveControllers())
        if (!controller->tag.isEmpty()) tags.insert(controller->tag);
    return tags;
}

bool InvoiceController::markDirty() {
    ++m_edits;
    if (!m_dirty) {
        m_dirty = true;
        emit dirtyChanged(true);
    }
    emit edited();
    return true;
}

bool InvoiceController::markClean() {
    if (m_dirty) {
        m_dirty = false;
        emit dirtyChanged(false);
    }
    return false;
}

void InvoiceController::onClose() {
    buyerNameText.clear();
    buyerPhoneText.clear();
    buyerAddressText.clear();
    descriptionText.clear();
    referenceIdText.clear();
    for (InvoiceItem& item : items)
        item.dispose();
}

bool InvoiceController::isStockMode(const QString& mode) {
    return mode == QLatin1String("AccSell") || mode == QLatin1String("AccBuy") || Database::isReturnMode(mode);
}

QString InvoiceController::newRowTag() const {
    return Database::generateTag(manager ? manager->tagPrefix() : tagPrefixForMode(mode));
}

int InvoiceController::indexOfRow(const QString& rowTag) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].tag == rowTag) return int(i);
    return -1;
}

InvoiceItem& InvoiceController::addItem() {
    InvoiceItem item(newRowTag());
    item.controllerTag = controllerTag;
    items.push_back(std::move(item));
    emit itemsChanged();
    markDirty();
    const QString rowTag = items.back().tag;
    QTimer::singleShot(0, this, [this, rowTag] { emit focusRequested(rowTag); });
    return items.back();
}

void InvoiceController::addReturnItem(const QString& product, const QString& productTag,
                                      const QString& sourceInvoiceTag, const QString& sourceItemTag,
                                      const QString& unit, double price, double quantity,
                                      const QString& rowWarehouseTag) {
    InvoiceItem item(newRowTag());
    item.controllerTag = controllerTag;
    item.product = product;
    item.productTag = productTag;
    item.sourceInvoiceTag = sourceInvoiceTag;
    item.sourceItemTag = sourceItemTag;
    item.unit = unit;
    item.price = price;
    item.quantity = quantity;
    const QString chosen = WarehouseService::normalizeWarehouseTag(
        Json((rowWarehouseTag.isEmpty() ? warehouse : rowWarehouseTag).toStdString()));
    item.warehouse = chosen == warehouse ? QString() : chosen;
    item.resetTexts();
    items.push_back(std::move(item));
    recalculate(int(items.size()) - 1);
    markDirty();
}

bool InvoiceController::applyReturnCharge(const ReturnCharge& charge) {
    bool changed = false;
    for (std::size_t i = 0; i < items.size() && i < charge.rowDiscounts.size(); ++i) {
        const std::optional<Decimal>& share = charge.rowDiscounts[i];
        if (!share) continue;
        InvoiceItem& row = items[i];
        if (row.discountMode == QLatin1String("=") && dec(row.discount) == *share) continue;
        row.discountMode = QStringLiteral("=");
        row.discount = share->toDouble();
        row.discountPercent = 0;
        row.discountText = AmountText::formatNumber(row.discount);
        computeRowTotals(row);
        changed = true;
    }
    if (charge.invoiceDiscount && dec(lastTimeDiscount) != *charge.invoiceDiscount) {
        lastTimeDiscount = charge.invoiceDiscount->toDouble();
        changed = true;
    }
    const std::optional<double> vat = charge.vat ? std::optional<double>(charge.vat->toDouble()) : std::nullopt;
    if (vat != settledVat) {
        settledVat = vat;
        changed = true;
    }
    if (changed) {
        emit itemsChanged();
        markDirty();
    }
    return changed;
}

void InvoiceController::removeItem(int index) {
    if (index < 0 || index >= int(items.size())) return;
    items[index].dispose();
    // Results are keyed by row tag: the later rows keep theirs.
    stockResults.erase(items[index].tag);
    items.erase(items.begin() + index);
    syncMoneyUnitFromRows();
    emit itemsChanged();
    markDirty();
}

std::optional<StockCheckResult> InvoiceController::stockResultAt(int index) const {
    if (index < 0 || index >= int(items.size())) return std::nullopt;
    auto found = stockResults.find(items[index].tag);
    return found == stockResults.end() ? std::nullopt : found->second;
}

void InvoiceController::recalculate(int index) {
    if (index < 0 || index >= int(items.size())) return;
    InvoiceItem& row = items[index];
    const bool stock = isStockMode(mode);
    if (stock && row.productTag.isEmpty()) {
        stockResults[row.tag] = std::nullopt;
        emit itemsChanged();
        return;
    }
    computeRowTotals(row);
    syncMoneyUnitFromRows();
    emit itemsChanged();
    markDirty();
    if (!stock) {
        stockResults.erase(row.tag);
        return;
    }
    const QString rowTag = row.tag;
    ++m_pendingStock;
    [](QPointer<InvoiceController> self, QString rowTag, int index) -> QCoro::Task<void> {
        std::optional<StockCheckResult> result;
        try {
            result = co_await self->syncStockExchange(index);
        } catch (const std::exception& failure) {
            // Counted as done all the same: closing the editor waits for the count.
            Database::logWarning(QStringLiteral("Stock write of a row failed: ") + QString::fromUtf8(failure.what()));
        }
        if (!self) co_return;
        --self->m_pendingStock;
        // The row may have moved or gone while the write was under way.
        if (self->indexOfRow(rowTag) < 0) {
            self->stockResults.erase(rowTag);
        } else {
            if (result)
                self->stockResults[rowTag] = result;
            else
                self->stockResults.erase(rowTag);
            emit self->itemsChanged();
        }
        emit self->stockWriteDone();
    }(QPointer<InvoiceController>(this), rowTag, index);
}

void InvoiceController::recalculateAll() {
    if (items.empty()) return;
    const bool stock = isStockMode(mode);
    std::vector<QString> synced;
    for (InvoiceItem& row : items) {
        if (stock && row.productTag.isEmpty()) {
            stockResults[row.tag] = std::nullopt;
            continue;
        }
        computeRowTotals(row);
        if (stock)
            synced.push_back(row.tag);
        else
            stockResults.erase(row.tag);
    }
    syncMoneyUnitFromRows();
    emit itemsChanged();
    markDirty();
    if (synced.empty()) return;
    // One write for every row: each row's own write would read its product
    // through every rule the rows before it queued.
    m_pendingStock += int(synced.size());
    [](QPointer<InvoiceController> self, std::vector<QString> rowTags) -> QCoro::Task<void> {
        std::map<QString, std::optional<StockCheckResult>> results;
        try {
            results = co_await self->syncStockExchanges(rowTags);
        } catch (const std::exception& failure) {
            Database::logWarning(QStringLiteral("Stock write of the rows failed: ") + QString::fromUtf8(failure.what()));
        }
        if (!self) co_return;
        self->m_pendingStock -= int(rowTags.size());
        // Rows may have moved or gone while the write was under way.
        for (const QString& rowTag : rowTags) {
            const auto found = results.find(rowTag);
            if (self->indexOfRow(rowTag) >= 0 && found != results.end() && found->second)
                self->stockResults[rowTag] = found->second;
            else
                self->stockResults.erase(rowTag);
        }
        emit self->itemsChanged();
        emit self->stockWriteDone();
    }(QPointer<InvoiceController>(this), std::move(synced));
}

// --- Totals ---------------------------------------------------------------

double InvoiceController::allItemsFinalPrice() const {
    Decimal sum;
    for (const InvoiceItem& item : items)
        sum = sum + dec(item.finalPrice);
    return sum.toDouble();
}

double InvoiceController::allItemsDiscount() const {
    Decimal sum;
    for (const InvoiceItem& item : items)
        sum = sum + dec(item.discount);
    return sum.toDouble();
}

double InvoiceController::sumOfPurePrices() const {
    Decimal sum;
    for (const InvoiceItem& item : items)
        sum = sum + dec(item.price) * dec(item.quantity);
    return sum.toDouble();
}

double InvoiceController::sumOfExpences() const {
    Decimal sum;
    for (const Json& expence : expences)
        sum = sum + dec(JsonFields::numberOf(expence, "Amount"));
    return sum.toDouble();
}

double InvoiceController::sumOfVouchers() const {
    Decimal sum;
    for (const ReceiptEntry& voucher : vouchers)
        sum = sum + dec(voucher.parsedPrice());
    return sum.toDouble();
}

double InvoiceController::taxableAmount() const {
    const Decimal taxable = dec(allItemsFinalPrice()) - dec(lastTimeDiscount);
    return taxable > Decimal() ? taxable.toDouble() : 0.0;
}

double InvoiceController::vatAmount() const {
    if (!vatEnabled) return 0.0;
    if (settledVat) return *settledVat;
    return computeVat(taxableAmount(), factorMoneyUnit, vatRate);
}

double InvoiceController::factorFinalAmount() const {
    return (dec(allItemsFinalPrice()) - dec(lastTimeDiscount) + dec(vatAmount()) + dec(sumOfExpences())).toDouble();
}

double InvoiceController::remainingAmount() const {
    return (dec(factorFinalAmount()) - dec(sumOfVouchers())).toDouble();
}

double InvoiceController::computeVat(double base, const QString& moneyUnit, double rate) {
    const Decimal b = dec(base);
    const Decimal r = dec(rate);
    if (b <= Decimal() || r <= Decimal()) return 0;
    const Decimal vat = DecimalMath::decDiv(b * r, Decimal::fromInt(100));
    const Decimal step = DecimalMath::moneyStep(Database::normalizeMoneyUnit(moneyUnit));
    return DecimalMath::decRoundTo(vat, step).toDouble();
}

void InvoiceController::setVat(bool enabled, double rate) {
    vatEnabled = enabled;
    if (rate >= 0) vatRate = rate;
    markDirty();
}

void InvoiceController::adoptVatFrom(const Json& record) {
    if (!record.is_object() || !record.contains("VatEnabled")) return;
    vatEnabled = record["VatEnabled"] == Json(true);
    const auto rate = record.find("VatRate");
    if (rate != record.end() && rate->is_number()) vatRate = rate->get<double>();
}

QString InvoiceController::vatRateLabel(double rate) { return AmountText::percentShown(AmountText::formatNumber(rate)); }

namespace {
Json expenceEntry(const QString& name, const QString& tag, double amount) {
    Json e = Json::object();
    e["Tag"] = tag.toStdString();
    e["Name"] = name.toStdString();
    e["Amount"] = amount;
    return e;
}
} // namespace

void InvoiceController::addExpence(const QString& name, const QString& tag, double amount) {
    expences.push_back(expenceEntry(name, tag, amount));
    emit expencesChanged();
    markDirty();
}

void InvoiceController::updateExpence(int index, const QString& name, const QString& tag, double amount) {
    if (index < 0 || index >= int(expences.size())) return;
    expences[size_t(index)] = expenceEntry(name, tag, amount);
    emit expencesChanged();
    markDirty();
}

void InvoiceController::removeExpence(int index) {
    if (index < 0 || index >= int(expences.size())) return;
    expences.erase(size_t(index));
    emit expencesChanged();
    markDirty();
}

void InvoiceController::addVoucher(const ReceiptEntry& entry) {
    vouchers.push_back(entry);
    emit vouchersChanged();
    markDirty();
}

void InvoiceController::updateVoucher(int index, const ReceiptEntry& entry) {
    if (index < 0 || index >= int(vouchers.size())) return;
    vouchers[size_t(index)] = entry;
    emit vouchersChanged();
    markDirty();
}

void InvoiceController::removeVoucher(int index) {
    if (index < 0 || index >= int(vouchers.size())) return;
    vouchers.erase(vouchers.begin() + index);
    emit vouchersChanged();
    markDirty();
}

// --- Numbering ------------------------------------------------------------

QCoro::Task<std::optional<int>> InvoiceController::confirmNumber() {
    if (!reservation || !manager) co_return std::nullopt;
    Invoice held = *reservation;
    Invoice confirmed = co_await manager->confirm(held);
    if (confirmed.number == number) co_return std::nullopt;
    const int previous = number;
    numberTakenElsewhere = manager->movedElsewhere();
    reservation = confirmed;
    number = confirmed.number;
    std::optional<int> result = previous;
    co_return result;
}

void InvoiceController::keepReservation() {
    if (reservation && manager) m_renewal.start(reservationRenewalMs);
}

void InvoiceController::renewReservation() {
    if (!reservation || !manager) {
        m_renewal.stop();
        return;
    }
    if (m_renewing) return;
    m_renewing = true;
    [](QPointer<InvoiceController> self, std::shared_ptr<InvoiceManager> numbers,
       QString held) -> QCoro::Task<void> {
        bool renewed = false;
        try {
            renewed = co_await numbers->renew(held);
        } catch (const std::exception& error) {
            // The next turn tries again.
            Database::logWarning(QStringLiteral("Reservation not renewed: ") + held + QStringLiteral(" ") +
                                 QString::fromUtf8(error.what()));
            renewed = true;
        }
        if (!self) co_return;
        self->m_renewing = false;
        if (!renewed) {
            // Saved meanwhile: the reservation went with it.
            self->m_renewal.stop();
            co_return;
        }
        emit self->reservationRenewed();
    }(QPointer<InvoiceController>(this), manager, reservation->tag);
}

std::pair<QString, QString> InvoiceController::numberMovedTexts(int newNumber, int previousNumber, bool elsewhere) {
    const QString moved = AmountText::localizeDigits(QString::number(newNumber));
    return {QStringLiteral("شماره به ") + moved + QStringLiteral(" تغییر کرد"),
            QStringLiteral("شماره ") + AmountText::localizeDigits(QString::number(previousNumber)) +
                (elsewhere ? QStringLiteral(" همین حالا در دستگاه دیگری گرفته شد؛ ")
                           : QStringLiteral(" همین حالا گرفته شد؛ ")) +
                QStringLiteral("این فاکتور با شماره ") + moved + QStringLiteral(" ذخیره شد.")};
}

// --- Money units ----------------------------------------------------------

QStringList InvoiceController::rowMoneyUnits() const {
    QStringList units;
    for (const InvoiceItem& item : items) {
        if (item.currency.trimmed().isEmpty()) continue;
        const QString unit = Database::normalizeMoneyUnit(item.currency);
        if (!units.contains(unit)) units << unit;
    }
    return units;
}

bool InvoiceController::hasMixedRowMoneyUnits() const { return rowMoneyUnits().size() > 1; }

std::vector<std::pair<QString, std::vector<int>>> InvoiceController::rowNumbersByMoneyUnit() const {
    std::vector<std::pair<QString, std::vector<int>>> groups;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].currency.trimmed().isEmpty()) continue;
        const QString unit = Database::normalizeMoneyUnit(items[i].currency);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == unit; });
        if (group == groups.end()) group = groups.insert(groups.end(), {unit, {}});
        group->second.push_back(int(i) + 1);
    }
    return groups;
}

void InvoiceController::syncMoneyUnitFromRows() {
    const QStringList units = rowMoneyUnits();
    if (units.size() == 1 && units.front() != factorMoneyUnit) factorMoneyUnit = units.front();
}

void InvoiceController::chooseMoneyUnit(const QString& code) {
    factorMoneyUnit = code;
    markDirty();
}

#include "moc_InvoiceController.cpp"

std::vector<SharedBooks::Named> namedRecordsOf(const InvoiceController& invoice,
                                               const std::optional<Json>& stored) {
    std::set<QString> kept;
    if (stored) {
        kept.insert(JsonFields::anyTextOf(*stored, "BuyerTag"));
        if (const auto items = stored->find("Items"); items != stored->end() && items->is_array())
            for (const Json& item : *items)
                kept.insert(JsonFields::anyTextOf(item, "ProductTag"));
    }
    std::vector<SharedBooks::Named> named;
    if (!kept.count(invoice.buyerTag))
        named.push_back({SharedBooks::Named::Kind::person, invoice.buyerTag, invoice.buyerNameText});
    for (const InvoiceItem& item : invoice.items)
        if (!kept.count(item.productTag))
            named.push_back({SharedBooks::Named::Kind::product, item.productTag,
                             item.product.isEmpty() ? item.productText : item.product});
    return named;
}
