// The books the page walks open: a few records of every kind, written through
// the services and controllers as the program writes them.
#pragma once

#include "accounts/AccountConfig.h"
#include "core/Database.h"
#include "expenses/ExpenceCatalogue.h"
#include "invoice/InvoiceItem.h"
#include "persons/PersonsService.h"
#include "support/Await.h"
#include "vouchers/VoucherRecords.h"

#include <QtTest>

namespace HomeTest {

inline const QString kSweepPhone = QStringLiteral("+989121234567");
inline constexpr qint64 kSweepNow = 1'772'000'000'000LL;


inline Json sweepPerson(const char* tag, long long id, const char* name) {
    return Json::object({{"Tag", tag}, {"CreatedAt", 1}, {"ID", id}, {"Name", name}, {"Family", "احمدی"},
                         {"ParentName", ""}, {"GroupTag", ""}, {"StartBalance", 0.0},
                         {"StartBalanceCurrency", "IRT"}, {"Mobiles", Json::array()}, {"Phones", Json::array()},
                         {"Emails", Json::array()}, {"PostalCodes", Json::array()}, {"Addresses", Json::array()},
                         {"BankAccounts", Json::array()}});
}

inline Json sweepProduct(const char* tag, const char* name, double stock) {
    return Json::object({{"Tag", tag}, {"Name", name}, {"Code", std::string("C-") + tag}, {"Type", "product"},
                         {"Unit", "PCS"}, {"BaseStock", stock}, {"Stock", stock}, {"MinStock", 0},
                         {"SalePrices", Json::array()}, {"PurchasePrices", Json::array()},
                         {"Exchange", Json::array()}});
}

inline Json sweepAccount(const char* tag, const char* name, double opening) {
    Json record = Json::object();
    record["Tag"] = tag;
    record["ID"] = 1;
    record["Name"] = name;
    record["Currency"] = "IRT";
    record["OpeningBalance"] = opening;
    record["Movements"] = Json::array();
    record["CreateDate"] = 0;
    return record;
}

inline Json sweepExpense(const char* tag, long long id, const QString& category, const QString& item, double amount) {
    return Json::object({{"Tag", tag}, {"ID", id}, {"CategoryTag", category.toStdString()}, {"CategoryName", "حمل و نقل"},
                         {"ItemTag", item.toStdString()}, {"ItemName", "تاکسی"}, {"Amount", amount},
                         {"Currency", "IRT"}, {"SourceTag", "CSH_1"}, {"SourceName", "صندوق اصلی"},
                         {"SourceKind", "cash"}, {"Date", "1404/12/05"}, {"Note", ""}, {"CreatedAt", kSweepNow},
                         {"EditDate", kSweepNow}});
}

inline Json sweepVoucher(int id, const char* tag, const char* direction, const char* kind, const char* price,
                  const char* invoiceTag = nullptr) {
    Vouchers::VoucherFields fields;
    fields.voucherType = QString::fromLatin1(kind);
    fields.date = QStringLiteral("1404/12/05");
    fields.price = QString::fromLatin1(price);
    fields.personName = QStringLiteral("رضا احمدی");
    fields.personTag = QStringLiteral("PRS_1");
    if (QLatin1String(kind) == QLatin1String("Check")) {
        fields.id = QStringLiteral("778899");
        fields.bank = QStringLiteral("صادرات");
        fields.date = QStringLiteral("1404/12/20");
    } else {
        fields.accountTag = QStringLiteral("BNK_1");
        fields.accountName = QStringLiteral("ملت");
        fields.accountKind = QStringLiteral("bank");
    }
    Json record = Vouchers::newFormVoucher(id, QString::fromLatin1(tag), QString::fromLatin1(direction), fields,
                                           kSweepNow);
    if (invoiceTag) {
        record["hasInvoice"] = true;
        record["invoiceTag"] = invoiceTag;
        record["invoiceID"] = 1;
    }
    return record;
}

inline Json sweepInvoice(const char* tag, int id, const char* productTag, double quantity, double price,
                  const char* voucherTag = nullptr) {
    InvoiceItem row(QStringLiteral("ROW_") + QString::fromLatin1(tag));
    row.product = QStringLiteral("کالا ") + QString::fromLatin1(productTag);
    row.productTag = QString::fromLatin1(productTag);
    row.quantity = quantity;
    row.price = price;
    row.totalPrice = quantity * price;
    row.finalPrice = quantity * price;
    row.currency = QStringLiteral("IRT");
    const double paid = voucherTag ? price : 0;
    Json record = Json::object({{"Tag", tag},
                                {"ID", id},
                                {"BuyerName", "رضا احمدی"},
                                {"BuyerTag", "PRS_1"},
                                {"CreateDate", kSweepNow - 3'600'000LL * id},
                                {"FinalValue", quantity * price},
                                {"ReceiveValue", paid},
                                {"PayValue", paid},
                                {"RemainingValue", quantity * price - paid},
                                {"FactorMoneyUnit", "IRT"},
                                {"Items", Json::array({row.toMap()})}});
    if (voucherTag)
        record["Vouchers"] = Json::array({Json::object({{"voucherTag", voucherTag}, {"price", std::to_string(int(paid))}})});
    return record;
}

inline void sweepWriteList(DataController& controller, const char* key, Json list) {
    const auto outcome = await(controller.write(QString::fromLatin1(key), std::move(list)));
    QVERIFY2(outcome.isStored(), key);
}


// Three persons, three products, banks and a cash box, two expenses, receipts
// and payments of every kind (cheques among them) and invoices of every list,
// some settled by a voucher.
inline void seedSweepBooks() {
    QVERIFY(await(PersonsService::_savePersons(Json::array(
                      {sweepPerson("PRS_1", 1, "رضا"), sweepPerson("PRS_2", 2, "مریم"), sweepPerson("PRS_3", 3, "علی")})))
                .isStored());
    sweepWriteList(Database::productCTRL(), "ProductsList",
              Json::array({sweepProduct("PRD_1", "کالا PRD_1", 50), sweepProduct("PRD_2", "کالا PRD_2", 5),
                           sweepProduct("PRD_3", "کالا PRD_3", 0)}));
    QVERIFY(await(AccountConfig::banks().persist(
                      Json::array({sweepAccount("BNK_1", "ملت", 1'000'000), sweepAccount("BNK_2", "صادرات", 0)})))
                .isStored());
    QVERIFY(await(AccountConfig::sandogh().persist(Json::array({sweepAccount("CSH_1", "صندوق اصلی", 300'000)})))
                .isStored());
    const QString category = await(ExpenceCatalogue::addCategory(QStringLiteral("حمل و نقل")));
    const QString item = await(ExpenceCatalogue::addItem(category, QStringLiteral("تاکسی")));
    sweepWriteList(Database::expenceCTRL(), "ExpencesList",
              Json::array({sweepExpense("EXP_1", 1, category, item, 12'000), sweepExpense("EXP_2", 2, category, item, 500)}));
    sweepWriteList(Database::transferCTRL(), "ReceiptList",
              Json::array({sweepVoucher(1, "RCV_1", "Receipt", "Cash", "1000", "SEL_1"),
                           sweepVoucher(2, "RCV_2", "Receipt", "Transfer", "2500"),
                           sweepVoucher(3, "RCV_3", "Receipt", "Check", "7000"),
                           sweepVoucher(4, "RCV_4", "Receipt", "POS", "300")}));
    sweepWriteList(Database::transferCTRL(), "PaymentList",
              Json::array({sweepVoucher(1, "PAY_1", "Payment", "Cash", "400", "BUY_1"),
                           sweepVoucher(2, "PAY_2", "Payment", "Check", "9000")}));
    sweepWriteList(Database::sellCTRL(), "AccSellFactorsList",
              Json::array({sweepInvoice("SEL_1", 1, "PRD_1", 2, 1000, "RCV_1"), sweepInvoice("SEL_2", 2, "PRD_2", 1, 800)}));
    sweepWriteList(Database::sellCTRL(), "AccSellReturnFactorsList", Json::array({sweepInvoice("SRT_1", 1, "PRD_1", 1, 1000)}));
    sweepWriteList(Database::buyCTRL(), "AccBuyFactorsList",
              Json::array({sweepInvoice("BUY_1", 1, "PRD_1", 5, 400, "PAY_1"), sweepInvoice("BUY_2", 2, "PRD_3", 1, 90)}));
    sweepWriteList(Database::buyCTRL(), "AccBuyReturnFactorsList", Json::array({sweepInvoice("BRT_1", 1, "PRD_1", 1, 400)}));
    sweepWriteList(Database::sellCTRL(), "FastSellFactorsList",
              Json::array({sweepInvoice("FSL_1", 1, "PRD_1", 1, 1000), sweepInvoice("FSL_2", 2, "PRD_2", 3, 50)}));
    sweepWriteList(Database::buyCTRL(), "FastBuyFactorsList", Json::array({sweepInvoice("FBY_1", 1, "PRD_2", 2, 70)}));
    sweepWriteList(Database::sellCTRL(), "PreSellFactorsList", Json::array({sweepInvoice("PSL_1", 1, "PRD_3", 1, 20)}));
    sweepWriteList(Database::buyCTRL(), "PreBuyFactorsList", Json::array({sweepInvoice("PBY_1", 1, "PRD_3", 4, 10)}));
}

} // namespace HomeTest
