#include "fastinvoices/FastInvoices.h"

#include "accounting/AccountingModes.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "invoice/InvoiceController.h"
#include "invoice/InvoiceManager.h"
#include "core/Log.h"
#include "core/SharedBooks.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"
#include "storage/WriteOutcome.h"

namespace FastInvoices {

namespace {
QString textOf(JsonView record, const char* key) { return JsonFields::anyTextOf(record, key); }
} // namespace

bool isFastMode(const QString& mode) { return isSell(mode) || isBuy(mode); }
bool isSell(const QString& mode) { return mode == QLatin1String("Sell") || mode == QLatin1String("PreSell"); }
bool isBuy(const QString& mode) { return mode == QLatin1String("Buy") || mode == QLatin1String("PreBuy"); }
bool isPre(const QString& mode) { return mode == QLatin1String("PreSell") || mode == QLatin1String("PreBuy"); }

QString docTitle(const QString& mode) {
    if (mode == QLatin1String("Sell")) return QStringLiteral("فاکتور فروش بی‌سند");
    if (mode == QLatin1String("Buy")) return QStringLiteral("فاکتور خرید بی‌سند");
    if (mode == QLatin1String("PreSell")) return QStringLiteral("فاکتور پیش‌فروش");
    if (mode == QLatin1String("PreBuy")) return QStringLiteral("فاکتور پیش‌خرید");
    return QStringLiteral("-------");
}

QString docShortTitle(const QString& mode) {
    if (mode == QLatin1String("Sell")) return QStringLiteral("فاکتور فروش");
    if (mode == QLatin1String("Buy")) return QStringLiteral("فاکتور خرید");
    if (mode == QLatin1String("PreSell")) return QStringLiteral("پیش‌فروش");
    if (mode == QLatin1String("PreBuy")) return QStringLiteral("پیش‌خرید");
    return QStringLiteral("-------");
}

QString buyerLabel(const QString& mode) {
    if (isSell(mode)) return QStringLiteral("نام خریدار:");
    if (isBuy(mode)) return QStringLiteral("نام فروشنده:");
    return QStringLiteral("------");
}

QString personRole(const QString& mode) { return isSell(mode) ? QStringLiteral("خریدار") : QStringLiteral("فروشنده"); }

DataController* sectionOf(const QString& mode) {
    const std::optional<Database::FactorsListPlace> place = Database::factorsListPlaceFor(mode);
    if (!place) return nullptr;
    if (place->section == QLatin1String("SellDB")) return &Database::sellCTRL();
    return &Database::buyCTRL();
}

QString listKeyOf(const QString& mode) {
    const std::optional<Database::FactorsListPlace> place = Database::factorsListPlaceFor(mode);
    return place ? place->key : QString();
}

const QStringList& fixedUnits() {
    // "سانتی متر" with a plain space, as stored by earlier versions.
    static const QStringList units{QStringLiteral("عدد"),   QStringLiteral("سری"),  QStringLiteral("ست"),
                                   QStringLiteral("سرویس"), QStringLiteral("دست"),  QStringLiteral("لیتر"),
                                   QStringLiteral("متر"),   QStringLiteral("سانتی متر")};
    return units;
}

double steppedQuantity(double quantity, int by) {
    if (by < 0 && quantity <= 0) return quantity;
    return std::max(quantity + by, 0.0);
}

QString quantityText(double quantity) { return plainQuantityText(quantity); }

std::vector<std::pair<QString, QString>> shortcutRows(const QString& mode) {
    QString payment;
    if (mode == QLatin1String("Sell")) payment = QStringLiteral("افزودن نحوه دریافت");
    if (mode == QLatin1String("Buy")) payment = QStringLiteral("افزودن نحوه پرداخت");
    return AccountingModes::editorShortcutRows(payment);
}

std::vector<InvoiceTotalsTable::Line> totalsLines(const InvoiceController& controller, const QString& mode) {
    // The accounting table less its expenses line: these invoices take none.
    std::vector<InvoiceTotalsTable::Line> lines = InvoiceTotalsTable::lines(controller, isSell(mode));
    std::erase_if(lines, [](const InvoiceTotalsTable::Line& line) {
        return line.control == InvoiceTotalsTable::Control::expences;
    });
    return lines;
}

std::optional<Json> storedRecordOf(const QString& mode, const QString& tag) {
    DataController* section = sectionOf(mode);
    if (!section || tag.isEmpty()) return std::nullopt;
    const QString key = listKeyOf(mode);
    const std::optional<std::size_t> at = section->placeOf(key, tag);
    if (!at) return std::nullopt;
    return section->view(key)[*at].toJson();
}

QCoro::Task<SaveOutcome> save(QPointer<InvoiceController> ctrl, std::shared_ptr<Json> data, QString mode) {
    if (!isFastMode(mode)) co_return SaveOutcome{.status = SaveOutcome::Status::unknownMode};
    if (!ctrl) co_return SaveOutcome{.status = SaveOutcome::Status::refused};
    if (ctrl->hasMixedRowMoneyUnits()) co_return SaveOutcome{.status = SaveOutcome::Status::mixedUnits};
    // A person or product deleted on another computer meanwhile: nothing
    // is written and the number stays reserved.
    std::vector<SharedBooks::Named> named = namedRecordsOf(*ctrl, storedRecordOf(mode, ctrl->tag));
    QCoro::Task<std::optional<QString>> checking = SharedBooks::namedGone(named);
    if (std::optional<QString> gone = co_await std::move(checking))
        co_return SaveOutcome{.status = SaveOutcome::Status::refused, .reason = std::move(*gone)};
    if (!ctrl) co_return SaveOutcome{.status = SaveOutcome::Status::refused};
    DataController* section = sectionOf(mode);
    const QString key = listKeyOf(mode);
    SaveOutcome outcome;
    bool firstSave = true;
    for (const JsonView entry : section->view(key))
        if (textOf(entry, "Tag") == ctrl->tag) firstSave = false;
    if (firstSave) {
        try {
            outcome.movedFrom = co_await ctrl->confirmNumber();
        } catch (const NumberClaimFailed& failed) {
            // The reserved number stands; the save goes on.
            Database::logWarning(QStringLiteral("Number not confirmed: ") + failed.detail());
        }
        if (!ctrl) co_return SaveOutcome{.status = SaveOutcome::Status::refused};
    }
    const quint64 editsSaved = ctrl->editCount();
    const Json record = ctrl->buildSavePayload(*data, mode);
    // As a group: a write the books refuse is taken back at once instead of
    // landing later, after the user was told it was not saved. The record
    // goes into the list as it is when the write runs (the confirmation may
    // have waited for the server), never copied on this thread.
    std::function<QCoro::Task<WriteOutcome>()> work = [section, key, record]() -> QCoro::Task<WriteOutcome> {
        QString listKey = key;
        QCoro::Task<WriteOutcome> putting = section->putRecord(std::move(listKey), record);
        WriteOutcome result = co_await std::move(putting);
        co_return result;
    };
    WriteOutcome written;
    QString refusal;
    // The records it names stay in the books until the invoice is stored.
    const SharedBooks::NamedHold held(section->section(), std::move(named));
    try {
        written = co_await StorageService::batch<WriteOutcome>(std::move(work));
        if (!written.isDone())
            refusal = written.reason.isEmpty() ? QStringLiteral("ذخیره نشد") : written.reason;
    } catch (const GroupNotStored& failure) {
        refusal = failure.message();
    }
    if (held.lost()) refusal = co_await held.refusal(refusal);
    if (!refusal.isEmpty()) {
        outcome.status = SaveOutcome::Status::refused;
        outcome.reason = refusal;
        Database::logWarning(QStringLiteral("Invoice not stored: ") + textOf(record, "Tag"));
        co_return outcome;
    }
    // An edit made while the record was being stored is not in it.
    if (ctrl) ctrl->markCleanAfter(editsSaved);
    co_return outcome;
}

QString officialMode(const QString& mode) {
    return mode == QLatin1String("PreSell") ? QStringLiteral("AccSell") : QStringLiteral("AccBuy");
}

QString conversionRight(const QString& mode) {
    return isSell(mode) ? QStringLiteral("sell.factor") : QStringLiteral("buy.factor");
}

QStringList conversionProblems(const InvoiceController& controller, const QString& mode) {
    QStringList problems;
    if (controller.buyerTag.trimmed().isEmpty())
        problems << personRole(mode) + QStringLiteral(" از لیست اشخاص انتخاب نشده است.");
    for (std::size_t i = 0; i < controller.items.size(); ++i)
        if (controller.items[i].productTag.trimmed().isEmpty())
            problems << QStringLiteral("ردیف ") + QString::number(i + 1) + QStringLiteral(": کالا از لیست انتخاب نشده است.");
    if (controller.items.empty()) problems << QStringLiteral("این پیش‌فاکتور هیچ ردیفی ندارد.");
    return problems;
}

Json conversionSeed(const InvoiceController& controller, const Json& data, const QString& mode) {
    return controller.buildSavePayload(data, mode);
}

} // namespace FastInvoices
