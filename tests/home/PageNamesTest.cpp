// Every page of the home table over books whose names are awkward: a name
// holding markup, one of 300 characters and one with emoji, for every kind of
// record. Each name must be shown as it was typed (never read as rich text),
// and no text of a page may be cut at the usual window widths.
#include "HomeTestSupport.h"

#include "accounts/AccountConfig.h"
#include "core/ControllerRegistry.h"
#include "home/HomeLayouts.h"
#include "invoice/InvoiceItem.h"
#include "persons/PersonsService.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "storage/BooksStore.h"
#include "support/TextFits.h"
#include "vouchers/VoucherRecords.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/GlassToast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace HomeTest;

namespace {

constexpr qint64 kNamesNow = 1'772'000'000'000LL;

// The three awkward forms of a kind's name: markup, 300 characters, emoji.
struct NamesOfKind {
    QString marked, longName, emoji;
    QStringList all() const { return {marked, longName, emoji}; }
};

NamesOfKind namesOfKind(const QString& word) {
    QString longName;
    while (longName.size() < 300)
        longName += word + QStringLiteral(" بلند ");
    longName = longName.left(299) + QLatin1Char('*');
    return {QStringLiteral("<b>") + word + QStringLiteral("</b> درشت"), longName,
            word + QStringLiteral(" 🍰☕ شیرین")};
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

Json namesPerson(const QString& tag, long long id, const QString& name) {
    return Json::object({{"Tag", utf8(tag)}, {"CreatedAt", 1}, {"ID", id}, {"Name", utf8(name)}, {"Family", ""},
                         {"ParentName", ""}, {"GroupTag", ""}, {"StartBalance", 0.0},
                         {"StartBalanceCurrency", "IRT"}, {"Mobiles", Json::array()}, {"Phones", Json::array()},
                         {"Emails", Json::array()}, {"PostalCodes", Json::array()}, {"Addresses", Json::array()},
                         {"BankAccounts", Json::array()}});
}

Json namesProduct(const QString& tag, long long id, const QString& name, const QString& category) {
    return Json::object({{"Tag", utf8(tag)}, {"ID", id}, {"Name", utf8(name)}, {"Code", utf8(QStringLiteral("C-") + tag)},
                         {"Type", "product"}, {"Unit", "PCS"}, {"CategoryTag", utf8(category)}, {"BaseStock", 5.0},
                         {"Stock", 5.0}, {"MinStock", 0}, {"SalePrices", Json::array()},
                         {"PurchasePrices", Json::array()}, {"Exchange", Json::array()}});
}

Json namesAccount(const QString& tag, int id, const QString& name) {
    Json record = Json::object();
    record["Tag"] = utf8(tag);
    record["ID"] = id;
    record["Name"] = utf8(name);
    record["Currency"] = "IRT";
    record["OpeningBalance"] = 1000.0;
    record["Movements"] = Json::array();
    record["CreateDate"] = 0;
    return record;
}

Json namesInvoice(const QString& tag, int id, const QString& buyer, const QString& buyerTag, const QString& product,
                  const QString& productTag) {
    InvoiceItem row(QStringLiteral("ROW_") + tag);
    row.product = product;
    row.productTag = productTag;
    row.quantity = 1;
    row.price = 100;
    row.totalPrice = 100;
    row.finalPrice = 100;
    row.currency = QStringLiteral("IRT");
    return Json::object({{"Tag", utf8(tag)},
                         {"ID", id},
                         {"BuyerName", utf8(buyer)},
                         {"BuyerTag", utf8(buyerTag)},
                         {"CreateDate", kNamesNow - 3'600'000LL * id},
                         {"FinalValue", 100.0},
                         {"ReceiveValue", 0.0},
                         {"PayValue", 0.0},
                         {"RemainingValue", 100.0},
                         {"FactorMoneyUnit", "IRT"},
                         {"Items", Json::array({row.toMap()})}});
}

Json namesVoucher(int id, const QString& tag, const char* direction, const char* kind, const QString& person,
                  const QString& personTag, const QString& account, const QString& accountTag) {
    Vouchers::VoucherFields fields;
    fields.voucherType = QString::fromLatin1(kind);
    fields.date = QStringLiteral("1404/12/05");
    fields.price = QStringLiteral("1000");
    fields.personName = person;
    fields.personTag = personTag;
    if (QLatin1String(kind) == QLatin1String("Check")) {
        fields.id = QStringLiteral("778899");
        fields.bank = account;
        fields.date = QStringLiteral("1404/12/20");
    } else {
        fields.accountTag = accountTag;
        fields.accountName = account;
        fields.accountKind = QStringLiteral("bank");
    }
    return Vouchers::newFormVoucher(id, tag, QString::fromLatin1(direction), fields, kNamesNow);
}

void namesWrite(DataController& controller, const char* key, Json value) {
    const auto outcome = await(controller.write(QString::fromLatin1(key), std::move(value)));
    QVERIFY2(outcome.isStored(), key);
}

// What one page shows: every text of its labels, blocks, buttons, fields and
// choices, with their tooltips.
QStringList namesShownIn(QWidget* page) {
    QStringList texts;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(page)) continue;
        if (!widget->toolTip().isEmpty()) texts << widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
        else if (auto* block = qobject_cast<TextBlock*>(widget)) texts << block->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
        else if (auto* field = qobject_cast<QLineEdit*>(widget)) texts << field->text();
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
    }
    return texts;
}

bool holdsAnyOf(const QString& text, const QStringList& names) {
    for (const QString& name : names)
        if (text.contains(name) || (name.size() > 40 && text.contains(name.left(40)))) return true;
    return false;
}

// The faults of one page at its present width: a label holding a name that
// may be read as rich text, and a text cut short. A block that elides a
// record's name within its line limit does so by design; a fixed text of the
// program must always fit.
QStringList namesFaultsOf(QWidget* page, const QStringList& names) {
    QStringList faults;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisibleTo(page) && holdsAnyOf(label->text(), names) && label->textFormat() != Qt::PlainText)
            faults << QStringLiteral("rich text: ") + TextFits::pathOf(label);
    faults << TextFits::cutTexts(page, [&names](const QString& text) { return holdsAnyOf(text, names); });
    return faults;
}

} // namespace

class PageNamesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void cleanup();
    void everyPageShowsNamesAsTypedAndCutsNoText_data();
    void everyPageShowsNamesAsTypedAndCutsNoText();

  private:
    void seed();

    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<FixedFolders> folders_;
    std::unique_ptr<FakeClock> clock_;
    QHash<QString, QStringList> names_; // by kind
};

void PageNamesTest::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    folders_ = std::make_unique<FixedFolders>(tmp_->path());
    Folders::install(folders_.get());
    clock_ = std::make_unique<FakeClock>(QDateTime::fromMSecsSinceEpoch(kNamesNow));
    AppFonts::load();
    BooksRun::registerControllers();
    ControllerRegistry::make<AccountController>();
    await(Database::databaseInit(QStringLiteral("+989121234567")));
    setRequireLogin(false);
    seed();
}

void PageNamesTest::cleanup() {
    closeWalkedBooks();
    clock_.reset();
    folders_.reset();
    tmp_.reset();
}

void PageNamesTest::seed() {
    const NamesOfKind persons = namesOfKind(QStringLiteral("مشتری"));
    const NamesOfKind products = namesOfKind(QStringLiteral("کالا"));
    const NamesOfKind categories = namesOfKind(QStringLiteral("دسته"));
    const NamesOfKind banks = namesOfKind(QStringLiteral("بانک"));
    const NamesOfKind cash = namesOfKind(QStringLiteral("صندوق"));
    const NamesOfKind warehouses = namesOfKind(QStringLiteral("انبار"));
    names_ = {{QStringLiteral("person"), persons.all()},       {QStringLiteral("product"), products.all()},
              {QStringLiteral("category"), categories.all()},  {QStringLiteral("bank"), banks.all()},
              {QStringLiteral("cash"), cash.all()},            {QStringLiteral("warehouse"), warehouses.all()}};

    Json personList = Json::array();
    Json productList = Json::array();
    Json categoryMap = Json::object();
    Json bankList = Json::array();
    Json cashList = Json::array();
    Json warehouseList = Json::array();
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        personList.push_back(namesPerson(QStringLiteral("PRS_") + n, i + 1, persons.all()[i]));
        categoryMap[utf8(QStringLiteral("CAT_") + n)] = Json::object({{"Name", utf8(categories.all()[i])}});
        productList.push_back(namesProduct(QStringLiteral("PRD_") + n, i + 1, products.all()[i], QStringLiteral("CAT_") + n));
        bankList.push_back(namesAccount(QStringLiteral("BNK_") + n, i + 1, banks.all()[i]));
        cashList.push_back(namesAccount(QStringLiteral("CSH_") + n, i + 1, cash.all()[i]));
        warehouseList.push_back(Json::object(
            {{"Tag", utf8(QStringLiteral("WRH_") + n)}, {"ID", i + 2}, {"Name", utf8(warehouses.all()[i])}, {"IsActive", true}}));
    }
    QVERIFY(await(PersonsService::_savePersons(std::move(personList))).isStored());
    namesWrite(Database::productCTRL(), "ProductCategories", std::move(categoryMap));
    namesWrite(Database::productCTRL(), "ProductsList", std::move(productList));
    namesWrite(Database::productCTRL(), "Warehouses", std::move(warehouseList));
    QVERIFY(await(AccountConfig::banks().persist(std::move(bankList))).isStored());
    QVERIFY(await(AccountConfig::sandogh().persist(std::move(cashList))).isStored());

    // Invoices and vouchers name the persons, goods and accounts above.
    Json sells = Json::array();
    Json buys = Json::array();
    Json fastSells = Json::array();
    Json receipts = Json::array();
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        const QString person = persons.all()[i], product = products.all()[i];
        sells.push_back(namesInvoice(QStringLiteral("SEL_") + n, i + 1, person, QStringLiteral("PRS_") + n, product,
                                     QStringLiteral("PRD_") + n));
        buys.push_back(namesInvoice(QStringLiteral("BUY_") + n, i + 1, person, QStringLiteral("PRS_") + n, product,
                                    QStringLiteral("PRD_") + n));
        fastSells.push_back(namesInvoice(QStringLiteral("FSL_") + n, i + 1, person, QStringLiteral("PRS_") + n,
                                         product, QStringLiteral("PRD_") + n));
        receipts.push_back(namesVoucher(i + 1, QStringLiteral("RCV_") + n, "Receipt", i == 2 ? "Check" : "Transfer",
                                        person, QStringLiteral("PRS_") + n, banks.all()[i], QStringLiteral("BNK_") + n));
    }
    namesWrite(Database::sellCTRL(), "AccSellFactorsList", std::move(sells));
    namesWrite(Database::buyCTRL(), "AccBuyFactorsList", std::move(buys));
    namesWrite(Database::sellCTRL(), "FastSellFactorsList", std::move(fastSells));
    namesWrite(Database::transferCTRL(), "ReceiptList", std::move(receipts));
}

void PageNamesTest::everyPageShowsNamesAsTypedAndCutsNoText_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1280") << 1280;
    QTest::newRow("1024") << 1024;
}

void PageNamesTest::everyPageShowsNamesAsTypedAndCutsNoText() {
    QFETCH(int, width);
    Window w({}, {width, 800});
    QStringList allNames;
    for (const QStringList& kind : std::as_const(names_))
        allNames << kind;

    QStringList tileKeys;
    for (const HomeTileCard* card : w.home->arrangement()->findChildren<HomeTileCard*>())
        tileKeys << card->tile().permissionKey;
    QVERIFY(!tileKeys.isEmpty());
    QStringList faults;
    QStringList shown;
    for (const QString& key : std::as_const(tileKeys)) {
        for (HomeTileCard* card : w.home->arrangement()->findChildren<HomeTileCard*>())
            if (card->tile().permissionKey == key) {
                QTest::mouseClick(card, Qt::LeftButton);
                break;
            }
        QTest::qWait(20);
        QWidget* page = w.nav->top();
        if (page != w.home) {
            for (const QString& fault : namesFaultsOf(page, allNames))
                faults << key + QStringLiteral(": ") + fault;
            shown << namesShownIn(page);
        }
        w.nav->popToFirst();
        QCoreApplication::processEvents();
    }

    // Each kind's names, whole, somewhere on the pages that list them.
    for (auto kind = names_.cbegin(); kind != names_.cend(); ++kind)
        for (const QString& name : kind.value())
            if (!std::any_of(shown.cbegin(), shown.cend(), [&name](const QString& text) { return text.contains(name); }))
                faults << QStringLiteral("not shown whole: ") + kind.key() + QStringLiteral(" «") + name.left(40) +
                              QStringLiteral("»");
    faults.removeDuplicates();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

QTEST_MAIN(PageNamesTest)
#include "PageNamesTest.moc"
