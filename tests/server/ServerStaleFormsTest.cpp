// Two computers on one server's books, each with a form open on the same
// record: the other computer (a second run of the program) changes or
// removes it, and this computer's save asks instead of writing over it.
#include "accounting/ui/AccBuySellTable.h"
#include "accounting/ui/AccInvoiceHost.h"
#include "accounting/InvoiceDeletion.h"
#include "accounting/ui/InvoiceEditorPage.h"
#include "accounts/AccountConfig.h"
#include "accounts/RecordReferences.h"
#include "accounts/ui/NewAccount.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Tags.h"
#include "expenses/ExpenceCatalogue.h"
#include "expenses/ExpenceSaving.h"
#include "expenses/ui/NewExpence.h"
#include "fastinvoices/FastInvoices.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "invoice/InvoiceController.h"
#include "invoice/InvoiceManager.h"
#include "invoice/StockRepair.h"
#include "persons/PersonRecord.h"
#include "persons/PersonsService.h"
#include "persons/ui/Newperson.h"
#include "platform/Clock.h"
#include "products/ProductRecord.h"
#include "products/ui/Newproduct.h"
#include "payroll/PayrollService.h"
#include "tax/TaxService.h"
#include "server/PgBackend.h"
#include "server/PgServerAccess.h"
#include "server/testing/PgTestServer.h"
#include "server/ui/ViewerFrame.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "support/BooksFixture.h"
#include "support/PgServerFixture.h"
#include "support/TestPhone.h"
#include "vouchers/VoucherBooks.h"
#include "vouchers/VoucherList.h"
#include "vouchers/VoucherRecords.h"
#include "vouchers/ui/NewTransfer.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/FailureText.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"
#include "widgets/UnsavedWork.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace {

// One kind of form: its records, how it opens and saves, the field the other
// computer changes and the one this computer types.
struct StaleFormKind {
    const char* name;
    const char* section;
    const char* listKey;
    const char* tagKey;
    const char* theirKey;
    Json theirValue;
    QString theirName;
    const char* typedField;
    QString typedText;
    std::function<QStringList()> seed; // three records: taken back, kept, removed
    std::function<QWidget*(const Json&)> open;
    std::function<QCoro::Task<void>(QWidget*)> save;
    // Taking theirs: the form opens again on theirs, or (an invoice editor)
    // stays and shows theirs, this value of the other computer's field.
    bool reopens = true;
    std::function<Json(QWidget*)> shownTheirs = nullptr;
};

// Stands in for the invoice workspace: records the editor's leaving.
class StaleInvoiceHost final : public AccInvoiceHost {
  public:
    std::vector<Leave> leaves;
    void requestLeave(Leave why) override { leaves.push_back(why); }
    void unsavedChanged(bool) override {}
    void titleChanged(const QString&) override {}
    void exportPdf() override {}
};
StaleInvoiceHost& staleInvoiceHost() {
    static StaleInvoiceHost host;
    return host;
}

Json staleListOf(const char* section, const char* key) {
    for (const Database::SectionEntry& entry : Database::_sections())
        if (entry.name == QLatin1String(section)) return entry.controller().get(QString::fromLatin1(key));
    return Json();
}

std::optional<Json> staleLive(const StaleFormKind& kind, const QString& tag) {
    const Json list = staleListOf(kind.section, kind.listKey);
    if (list.is_array())
        for (const Json& record : list)
            if (JsonFields::anyTextOf(record, kind.tagKey) == tag) return record;
    return std::nullopt;
}

Json staleAccount(const char* tag, const char* name) {
    return Json::object({{"Tag", tag}, {"ID", 1}, {"Name", name}, {"Currency", "IRT"}, {"OpeningBalance", 100.0},
                         {"Movements", Json::array()}});
}

// A cash receipt of 500 from `person` («علی»), as the receipt form asks it.
Vouchers::SaveRequest cashReceiptFrom(const QString& person) {
    Vouchers::SaveRequest request;
    request.direction = QStringLiteral("Receipt");
    request.fields.voucherType = QStringLiteral("Cash");
    request.fields.date = QStringLiteral("1405/01/10");
    request.fields.price = QStringLiteral("500");
    request.fields.personName = QStringLiteral("علی");
    request.fields.personTag = person;
    return request;
}

class ServerStaleFormsTest : public BooksFixture {
  protected:
    PgServerAccess access;
    QWidget* window = nullptr;
    Navigator* nav = nullptr;

    void SetUp() override {
        BooksFixture::SetUp();
        ServerAccess::install(&access);
    }
    void TearDown() override {
        delete window;
        BooksFixture::TearDown();
        ServerAccess::install(nullptr);
    }
    static void chooseServer(int port) {
        const QString folder = await(Database::resolveDbPath());
        await(StorageService::loadConfig(folder));
        PgSettings base;
        base.host = QStringLiteral("127.0.0.1");
        base.port = port;
        await(StorageService::saveConfig(StorageKind::postgres, base));
        await(StorageService::saveLogin(base, kPhone, QStringLiteral("pw")));
    }
    void endRun() {
        while (Database::reloading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        await(StorageService::flush());
        if (auto pg = std::dynamic_pointer_cast<PgBackend>(StorageService::storageCTRL().backend)) await(pg->close());
        forgetRun();
        registerControllers();
    }
    // Framed as the program's window is: the frame tells a change kept for
    // the server.
    void openWindow(bool framed = false) {
        window = new QWidget;
        window->setLayoutDirection(Qt::RightToLeft);
        nav = new Navigator;
        auto* frame = new QVBoxLayout(window);
        frame->setContentsMargins(0, 0, 0, 0);
        if (framed)
            frame->addWidget(new ViewerFrame(nav));
        else
            frame->addWidget(nav);
        nav->push(new QWidget);
        window->resize(1100, 800);
        window->show();
    }
    AppDialogWindow* shownDialog() const {
        for (AppDialogWindow* dialog : window->findChildren<AppDialogWindow*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }
    AppDialogWindow* waitForDialog() const {
        QElapsedTimer timer;
        timer.start();
        while (!shownDialog() && timer.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return shownDialog();
    }
    // startOnServer, then persons and products on «شناسه» 1 to 3 (products PD1 to PD3).
    void startWithThreePersonsAndProducts() {
        startOnServer();
        for (int id = 1; id <= 3; ++id) {
            ASSERT_TRUE(
                await(PersonsService::addPerson(Json::object({{"ID", id}, {"Name", "علی"}}))).outcome.isStored());
            const Json product = ProductRecord::newProduct(QStringLiteral("PD%1").arg(id), 1,
                                                           Json::object({{"ID", id}, {"Name", "پیچ"}}));
            ASSERT_TRUE(await(ProductRecord::saveNewProduct(product)).isStored());
        }
    }

    // This computer on fresh books of the phone on the test server, signed in
    // as the owner, with its window.
    void startOnServer() {
        freshServerBooks();
        openWindow();
    }
    // Fresh books of the phone on the test server, opened and signed in as
    // the owner (the role may be left from an earlier test).
    static void freshServerBooks() {
        PgTestServer& server = PgTestServer::shared();
        const QString role = PgSettings::pgUserFor(kPhone), db = PgSettings::pgDatabaseFor(kPhone);
        server.execAdmin(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(db));
        server.execAdmin(QStringLiteral("postgres"),
                         QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%1') THEN "
                                        "CREATE ROLE \"%1\" LOGIN PASSWORD 'pw'; END IF; END$$")
                             .arg(role));
        server.execAdmin(QStringLiteral("postgres"),
                         QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\" ENCODING 'UTF8'").arg(db, role));
        chooseServer(server.port());
        await(Database::databaseInit(kPhone));
        Database::usersCTRL().setCurrentUser(
            Json::object({{"Tag", "USR_0"}, {"Username", "owner"}, {"IsAdmin", true}, {"IsActive", true}}));
    }
    // The other computer, a second run of the program on the same books,
    // saves what it is handed (see ChildRunSaves) and ends.
    static void otherComputerSaves(const Json& saves) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOVINEL_CHILD_PG_PORT", QString::number(PgTestServer::shared().port()));
        env.insert("TOVINEL_CHILD_SAVES", QString::fromStdString(saves.dump()));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ServerStaleFormsTest.ChildRunSaves"});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray out = child.readAllStandardOutput();
        ASSERT_EQ(child.exitCode(), 0) << out.toStdString();
        ASSERT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    }
    // Runs the window's events until `done` holds and no section is being
    // read again.
    static bool settles(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!(done() && !Database::reloading()) && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done() && !Database::reloading();
    }
    // A new invoice of the editor's kind, open on the page stack, with
    // `person` picked as its buyer.
    template <class Table, class State>
    State* newEditorFor(const QString& mode, const Json& person) {
        Table in;
        in.mode = mode;
        in.isEdit = false;
        in.data = std::make_shared<Json>(Json::object());
        auto* editor = new State(in, &staleInvoiceHost());
        nav->push(editor);
        await(editor->whenOpen());
        QCoreApplication::processEvents();
        editor->_onBuyerSelected(person);
        return editor;
    }
    // A new invoice of the editor's kind for `person`, saved through the
    // editor: answers what the save's toast said; the editor keeps the person.
    template <class Table, class State>
    QString savedInNewEditor(const QString& mode, const QString& person, QString& tag) {
        State* editor = newEditorFor<Table, State>(mode, *PersonsService::personByTag(person));
        tag = editor->controller()->tag;
        await(editor->_save());
        EXPECT_EQ(editor->controller()->buyerTag, person);
        const QString said = GlassToast::current() ? GlassToast::current()->message() : QString();
        nav->pop();
        delete editor;
        return said;
    }
    // The other computer's changes, as the second run applies them.
    static Json theirChange(const StaleFormKind& kind, const QString& tag, bool remove) {
        Json change = Json::object({{"section", kind.section}, {"key", kind.listKey}, {"tagKey", kind.tagKey},
                                    {"tag", tag.toStdString()}});
        if (remove) change["delete"] = true;
        else change["set"] = Json::object({{kind.theirKey, kind.theirValue}});
        return change;
    }
};

std::vector<StaleFormKind> staleFormKinds() {
    const auto plain = [](auto* form, auto member) {
        return [member](QWidget* page) { return (static_cast<decltype(form)>(page)->*member)(); };
    };
    std::vector<StaleFormKind> kinds;
    kinds.push_back(
        {"person", "PersonsDB", "PersonsList", "Tag", "Name", Json("علیرضا"), QStringLiteral("نام"), "family",
         QStringLiteral("رضایی"),
         [] {
             Json list = Json::array();
             QStringList tags;
             for (int i = 1; i <= 3; ++i) {
                 const std::string tag = "PS" + std::to_string(i);
                 list.push_back(Json::object({{"Tag", tag}, {"CreatedAt", 1}, {"ID", i}, {"Name", "علی"},
                                              {"Family", ""}, {"StartBalance", 0.0}, {"StartBalanceCurrency", "IRT"}}));
                 tags << QString::fromStdString(tag);
             }
             EXPECT_TRUE(await(PersonsService::_savePersons(list)).isStored());
             return tags;
         },
         [](const Json& record) -> QWidget* { return new Newperson(record); },
         plain(static_cast<Newperson*>(nullptr), &Newperson::_savePerson)});
    kinds.push_back(
        {"product", "ProductsDB", "ProductsList", "Tag", "Name", Json("پیچ بلند"), QStringLiteral("نام"), "codeField",
         QStringLiteral("SKU-9"),
         [] {
             QStringList tags;
             for (int i = 1; i <= 3; ++i) {
                 const QString tag = QStringLiteral("PD%1").arg(i);
                 Json fields = Json::object({{"ID", i}, {"Name", "پیچ"}});
                 EXPECT_TRUE(await(ProductRecord::saveNewProduct(ProductRecord::newProduct(tag, 1, fields))).isStored());
                 tags << tag;
             }
             return tags;
         },
         [](const Json& record) -> QWidget* { return new Newproduct(record); },
         plain(static_cast<Newproduct*>(nullptr), &Newproduct::_saveProduct)});
    kinds.push_back(
        {"cash box", "SandoghDB", "SandoghList", "Tag", "Name", Json("صندوق شعبه"), QStringLiteral("نام"),
         "OpeningBalance", QStringLiteral("250"),
         [] {
             Json list = Json::array({staleAccount("CB1", "صندوق"), staleAccount("CB2", "صندوق"),
                                      staleAccount("CB3", "صندوق")});
             EXPECT_TRUE(await(AccountConfig::sandogh().persist(list)).isStored());
             return QStringList{QStringLiteral("CB1"), QStringLiteral("CB2"), QStringLiteral("CB3")};
         },
         [](const Json& record) -> QWidget* { return new NewAccount(AccountConfig::sandogh(), record); },
         plain(static_cast<NewAccount*>(nullptr), &NewAccount::save)});
    kinds.push_back(
        {"expense", "ExpencesDB", "ExpencesList", "Tag", "Note", Json("کرایه‌ی برگشت"), QStringLiteral("توضیحات"),
         "expence-amount", QStringLiteral("12"),
         [] {
             EXPECT_TRUE(await(AccountConfig::banks().persist(Json::array({staleAccount("BK1", "ملت")}))).isStored());
             const QString category = await(ExpenceCatalogue::addCategory(QStringLiteral("حمل و نقل")));
             const QString item = await(ExpenceCatalogue::addItem(category, QStringLiteral("تاکسی")));
             QStringList tags;
             for (int i = 0; i < 3; ++i) {
                 ExpenceRecords::Form form;
                 form.categoryTag = category;
                 form.itemTag = item;
                 form.sourceTag = QStringLiteral("BK1");
                 form.amountText = QStringLiteral("10");
                 form.dateText = QStringLiteral("1405/01/10");
                 form.noteText = QStringLiteral("کرایه");
                 const ExpenceSaving::SaveAnswer answer = await(ExpenceSaving::saveExpence(form));
                 EXPECT_EQ(answer.status, ExpenceSaving::SaveAnswer::Status::saved);
                 tags << JsonFields::anyTextOf(answer.record, "Tag");
             }
             return tags;
         },
         [](const Json& record) -> QWidget* { return new NewExpence(record); },
         plain(static_cast<NewExpence*>(nullptr), &NewExpence::save)});
    kinds.push_back(
        {"voucher", "TransferDB", "ReceiptList", "voucherTag", "price", Json("900"), QStringLiteral("مبلغ"), "note",
         QStringLiteral("یادداشت من"),
         [] {
             const QString direction = QStringLiteral("Receipt");
             Json list = Json::array();
             QStringList tags;
             for (int i = 1; i <= 3; ++i) {
                 Vouchers::VoucherFields fields;
                 fields.voucherType = QStringLiteral("Check");
                 fields.date = QStringLiteral("1404/12/20");
                 fields.price = QStringLiteral("500");
                 fields.id = QStringLiteral("7788%1").arg(i);
                 fields.bank = QStringLiteral("صادرات");
                 fields.personName = QStringLiteral("رضا");
                 fields.personTag = QStringLiteral("PRS_1");
                 const QString tag = QStringLiteral("VC%1").arg(i);
                 list.push_back(Vouchers::newFormVoucher(i, tag, direction, fields, 1));
                 tags << tag;
             }
             EXPECT_TRUE(await(Database::transferCTRL().write(Vouchers::listKeyFor(direction), list)).isStored());
             return tags;
         },
         [](const Json& record) -> QWidget* {
             return new NewTransfer(QStringLiteral("Receipt"), _VoucherViewModel::fromRecord(record, 0));
         },
         plain(static_cast<NewTransfer*>(nullptr), &NewTransfer::_saveVoucher)});
    StaleFormKind invoice{
        "invoice editor", "SellDB", "AccSellFactorsList", "Tag", "DescriptionText", Json("تحویل فوری"),
        QStringLiteral("توضیحات"), "", QString(),
        [] {
            Json list = Json::array();
            QStringList tags;
            const std::int64_t now = Clock::current().nowMillis();
            for (int i = 1; i <= 3; ++i) {
                const std::string tag = "SF" + std::to_string(i);
                list.push_back(Json::object({{"Tag", tag}, {"ID", i}, {"Mode", "AccSell"}, {"CreateDate", now},
                                             {"EditDate", now}, {"BuyerName", "رضا"}, {"DescriptionText", ""},
                                             {"Items", Json::array()}, {"Vouchers", Json::array()},
                                             {"Expences", Json::array()}, {"FactorMoneyUnit", "IRT"}}));
                tags << QString::fromStdString(tag);
            }
            EXPECT_TRUE(await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), list)).isStored());
            return tags;
        },
        [](const Json& record) -> QWidget* {
            AccBuySellTable in;
            in.mode = QStringLiteral("AccSell");
            in.isEdit = true;
            in.data = std::make_shared<Json>(record);
            auto* editor = new AccBuySellTableState(in, &staleInvoiceHost());
            await(editor->whenOpen());
            return editor;
        },
        [](QWidget* page) -> QCoro::Task<void> {
            co_await static_cast<AccBuySellTableState*>(page)->_save();
        }};
    invoice.reopens = false;
    invoice.shownTheirs = [](QWidget* page) {
        return Json(static_cast<AccBuySellTableState*>(page)->controller()->descriptionText.toStdString());
    };
    kinds.push_back(std::move(invoice));
    // The invoices that post nothing and the pre-invoices: the other computer
    // typed a phone or an address, this one the counterparty.
    struct FastKind {
        const char* name;
        const char* mode;
        const char* listKey;
        const char* theirKey;
        const char* theirValue;
        QString theirName;
        const char* typedField;
    };
    const FastKind fastKinds[] = {
        {"fast invoice", "Sell", "FastSellFactorsList", "BuyerPhone", "09121234567", QStringLiteral("تلفن"),
         "buyerName"},
        {"pre-invoice", "PreSell", "PreSellFactorsList", "BuyerAddress", "تهران، خیابان آزادی",
         QStringLiteral("آدرس"), ""},
    };
    for (const FastKind& fast : fastKinds) {
        const QString mode = QString::fromLatin1(fast.mode);
        EXPECT_EQ(FastInvoices::listKeyOf(mode), QLatin1String(fast.listKey));
        StaleFormKind kind{
            fast.name, "SellDB", fast.listKey, "Tag", fast.theirKey, Json(fast.theirValue), fast.theirName,
            fast.typedField, QStringLiteral("مشتری تازه"),
            [mode, key = QString::fromLatin1(fast.listKey)] {
                Json list = Json::array();
                QStringList tags;
                const std::int64_t now = Clock::current().nowMillis();
                for (int i = 1; i <= 3; ++i) {
                    const QString tag = mode + QStringLiteral("F%1").arg(i);
                    list.push_back(Json::object({{"Tag", tag.toStdString()}, {"ID", i}, {"Mode", mode.toStdString()},
                                                 {"CreateDate", now}, {"EditDate", now}, {"BuyerName", "رضا"},
                                                 {"BuyerPhone", ""}, {"BuyerAddress", ""},
                                                 {"Items", Json::array()}, {"Vouchers", Json::array()},
                                                 {"FactorMoneyUnit", "IRT"}}));
                    tags << tag;
                }
                EXPECT_TRUE(await(Database::sellCTRL().write(key, list)).isStored());
                return tags;
            },
            [mode](const Json& record) -> QWidget* {
                FastBuySellTable in;
                in.mode = mode;
                in.isEdit = true;
                in.data = std::make_shared<Json>(record);
                auto* editor = new FastBuySellTableState(in, &staleInvoiceHost());
                await(editor->whenOpen());
                return editor;
            },
            [](QWidget* page) -> QCoro::Task<void> { co_await static_cast<FastBuySellTableState*>(page)->_save(); }};
        kind.reopens = false;
        const bool phone = QByteArray(fast.theirKey) == "BuyerPhone";
        kind.shownTheirs = [phone](QWidget* page) {
            const InvoiceController* ctrl = static_cast<FastBuySellTableState*>(page)->controller();
            return Json((phone ? ctrl->buyerPhoneText : ctrl->buyerAddressText).toStdString());
        };
        kinds.push_back(std::move(kind));
    }
    return kinds;
}

void staleType(QWidget* form, const char* field, const QString& text) {
    if (!*field) return;
    if (auto* line = form->findChild<QLineEdit*>(QString::fromLatin1(field))) {
        line->setText(text);
        return;
    }
    auto* block = form->findChild<QPlainTextEdit*>(QString::fromLatin1(field));
    ASSERT_TRUE(block) << field;
    block->setPlainText(text);
}

} // namespace

// The other computer: its own documents folder, the same server and phone;
// applies the changes it is handed, each a whole-list write as a form makes.
TEST_F(ServerStaleFormsTest, ChildRunChangesRecords) {
    const QString port = qEnvironmentVariable("TOVINEL_CHILD_PG_PORT");
    if (port.isEmpty()) GTEST_SKIP() << "only run as the child of TheOtherComputersChangeIsAskedAbout";
    chooseServer(port.toInt());
    await(Database::databaseInit(kPhone));
    const Json changes = Json::parse(qEnvironmentVariable("TOVINEL_CHILD_CHANGES").toStdString());
    for (const Json& change : changes) {
        const QString section = QString::fromStdString(change["section"].get<std::string>());
        const QString key = QString::fromStdString(change["key"].get<std::string>());
        const std::string tagKey = change["tagKey"].get<std::string>();
        const std::string tag = change["tag"].get<std::string>();
        for (const Database::SectionEntry& entry : Database::_sections()) {
            if (entry.name != section) continue;
            Json list = entry.controller().get(key);
            Json kept = Json::array();
            bool found = false;
            for (Json& record : list) {
                if (record.value(tagKey, std::string()) != tag) {
                    kept.push_back(std::move(record));
                    continue;
                }
                found = true;
                if (change.contains("delete")) continue;
                for (auto it = change["set"].begin(); it != change["set"].end(); ++it) record[it.key()] = it.value();
                kept.push_back(std::move(record));
            }
            EXPECT_TRUE(found) << tag;
            EXPECT_TRUE(await(entry.controller().write(key, std::move(kept))).isStored());
        }
    }
    endRun();
}

// Each form opens a record; the other computer then changes two of them and
// removes the third. Taking theirs keeps the other computer's change and
// shows it; keeping mine names the field it writes over; a removed record
// asks too, and taking theirs writes nothing.
TEST_F(ServerStaleFormsTest, TheOtherComputersChangeIsAskedAbout) {
    PgTestServer& server = PgTestServer::shared();
    const QString role = PgSettings::pgUserFor(kPhone), db = PgSettings::pgDatabaseFor(kPhone);
    server.execAdmin(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'pw'").arg(role));
    server.execAdmin(QStringLiteral("postgres"),
                     QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\" ENCODING 'UTF8'").arg(db, role));
    chooseServer(server.port());
    await(Database::databaseInit(kPhone));
    // New books on a server ask for a sign-in; the owner signs in.
    Database::usersCTRL().setCurrentUser(
        Json::object({{"Tag", "USR_0"}, {"Username", "owner"}, {"IsAdmin", true}, {"IsActive", true}}));
    openWindow();

    const std::vector<StaleFormKind> kinds = staleFormKinds();
    struct Opened {
        QStringList tags;
        std::vector<Json> stored;
        std::vector<QPointer<QWidget>> forms;
    };
    std::vector<Opened> opened(kinds.size());
    Json changes = Json::array();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const StaleFormKind& kind = kinds[k];
        opened[k].tags = kind.seed();
        ASSERT_EQ(opened[k].tags.size(), 3) << kind.name;
        for (const QString& tag : opened[k].tags) {
            const std::optional<Json> record = staleLive(kind, tag);
            ASSERT_TRUE(record) << kind.name;
            opened[k].stored.push_back(*record);
            opened[k].forms.push_back(kind.open(*record));
        }
        changes.push_back(theirChange(kind, opened[k].tags[0], false));
        changes.push_back(theirChange(kind, opened[k].tags[1], false));
        changes.push_back(theirChange(kind, opened[k].tags[2], true));
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOVINEL_CHILD_PG_PORT", QString::number(server.port()));
    env.insert("TOVINEL_CHILD_CHANGES", QString::fromStdString(changes.dump()));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ServerStaleFormsTest.ChildRunChangesRecords"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray out = child.readAllStandardOutput();
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString();
    ASSERT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();

    // The other computer's notice reloads this one's sections.
    const auto arrived = [&] {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const std::optional<Json> changed = staleLive(kinds[k], opened[k].tags[1]);
            if (!changed || !OpenedRecord::sameValue(changed->value(kinds[k].theirKey, Json()), kinds[k].theirValue) ||
                staleLive(kinds[k], opened[k].tags[2]))
                return false;
        }
        return !Database::reloading();
    };
    QElapsedTimer timer;
    timer.start();
    while (!arrived() && timer.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(arrived());

    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const StaleFormKind& kind = kinds[k];
        SCOPED_TRACE(kind.name);
        const Json before = opened[k].stored[0].value(kind.theirKey, Json());
        struct Case {
            const char* name;
            int record;
            const char* button;
            QString title;
        };
        const Case cases[] = {
            {"changed, take theirs", 0, "takeTheirs", OpenedRecord::title(OpenedRecord::Found::changed)},
            {"changed, keep mine", 1, "keepMine", OpenedRecord::title(OpenedRecord::Found::changed)},
            {"removed, take theirs", 2, "takeTheirs", OpenedRecord::title(OpenedRecord::Found::gone)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QPointer<QWidget> form = opened[k].forms[c.record];
            ASSERT_TRUE(form);
            nav->push(form);
            QCoreApplication::processEvents();
            staleType(form, kind.typedField, kind.typedText);
            QCoro::Task<void> saving = kind.save(form);
            AppDialogWindow* dialog = waitForDialog();
            ASSERT_TRUE(dialog) << "the save wrote without asking " << (GlassToast::current() ? GlassToast::current()->message().toStdString() : std::string());
            auto* message = dialog->findChild<TextBlock*>(QStringLiteral("staleMessage"));
            ASSERT_TRUE(message);
            bool titled = false;
            for (TextBlock* block : dialog->findChildren<TextBlock*>()) titled = titled || block->text() == c.title;
            EXPECT_TRUE(titled);
            if (c.record == 1) {
                EXPECT_TRUE(message->text().contains(kind.theirName)) << message->text().toStdString();
            }
            auto* button = dialog->findChild<QAbstractButton*>(QString::fromLatin1(c.button));
            ASSERT_TRUE(button);
            const std::size_t leavesBefore = staleInvoiceHost().leaves.size();
            button->click();
            await(std::move(saving));
            while (Database::reloading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

            const QString tag = opened[k].tags[c.record];
            const std::optional<Json> live = staleLive(kind, tag);
            if (c.record == 0) {
                // Theirs kept, and the form now shows it in place of mine.
                ASSERT_TRUE(live);
                EXPECT_TRUE(OpenedRecord::sameValue(live->value(kind.theirKey, Json()), kind.theirValue));
                if (kind.reopens) {
                    EXPECT_NE(nav->top(), form.data());
                    EXPECT_EQ(nav->top()->metaObject(), opened[k].forms[1]->metaObject());
                    nav->pop();
                } else {
                    // The editor stays where it was, showing theirs.
                    EXPECT_EQ(staleInvoiceHost().leaves.size(), leavesBefore);
                    ASSERT_TRUE(form);
                    EXPECT_EQ(nav->top(), form.data());
                    EXPECT_TRUE(OpenedRecord::sameValue(kind.shownTheirs(form), kind.theirValue));
                    if (nav->top() == form) nav->pop();
                }
            } else if (c.record == 1) {
                // Mine written over theirs: the field named was overwritten.
                ASSERT_TRUE(live);
                EXPECT_TRUE(OpenedRecord::sameValue(live->value(kind.theirKey, Json()), before))
                    << live->dump();
                if (form && nav->top() == form) nav->pop();
            } else {
                EXPECT_FALSE(live) << "a removed record came back";
                if (kind.reopens) {
                    EXPECT_TRUE(!form || nav->top() != form);
                } else if (form && nav->top() == form) {
                    nav->pop();
                }
            }
            QCoreApplication::processEvents();
        }
    }
    endRun();
}

// The other computer of the tests below: new persons and products through
// the program's own services, and documents added to their lists.
TEST_F(ServerStaleFormsTest, ChildRunSaves) {
    const QString port = qEnvironmentVariable("TOVINEL_CHILD_PG_PORT");
    const QString given = qEnvironmentVariable("TOVINEL_CHILD_SAVES");
    if (port.isEmpty() || given.isEmpty()) GTEST_SKIP() << "only run as the other computer of the tests below";
    chooseServer(port.toInt());
    await(Database::databaseInit(kPhone));
    for (const Json& save : Json::parse(given.toStdString())) {
        const std::string kind = save.value("do", std::string("document"));
        if (kind == "person") {
            const PersonsService::Added added = await(PersonsService::addPerson(
                Json::object({{"ID", save["id"]}, {"Name", "از دستگاه دیگر"}, {"StartBalance", 0.0}})));
            EXPECT_TRUE(added.outcome.isStored());
        } else if (kind == "deletePerson") {
            const WriteOutcome deleted =
                await(PersonsService::deletePerson(QString::fromStdString(save["tag"].get<std::string>())));
            EXPECT_TRUE(deleted.isStored()) << deleted.reason.toStdString();
        } else if (kind == "holds") {
            // What this computer reads of the books holds these records.
            const Json list = staleListOf(save["section"].get<std::string>().c_str(),
                                          save["key"].get<std::string>().c_str());
            for (const Json& tag : save["tags"]) {
                bool found = false;
                for (const Json& record : list)
                    found = found || JsonFields::textOf(record, "Tag") == tag.get<std::string>().c_str();
                EXPECT_TRUE(found) << tag.get<std::string>() << " is missing on the other computer";
            }
        } else if (kind == "product") {
            const Json record = ProductRecord::newProduct(QString::fromStdString(save["tag"].get<std::string>()), 1,
                                                          Json::object({{"ID", save["id"]}, {"Name", "از دستگاه دیگر"}}));
            EXPECT_TRUE(await(ProductRecord::saveNewProduct(record)).isStored());
        } else {
            const QString section = QString::fromStdString(save["section"].get<std::string>());
            const QString key = QString::fromStdString(save["key"].get<std::string>());
            const std::string tagKey = save.value("tagKey", std::string("Tag"));
            for (const Database::SectionEntry& entry : Database::_sections())
                if (entry.name == section)
                    EXPECT_TRUE(await(entry.controller().putRecord(key, save["record"], tagKey.c_str())).isStored())
                        << key.toStdString();
        }
    }
    endRun();
}

// Both computers open a new person and a new product on «شناسه ۴» and save:
// the other computer's save comes first, so this one gets the next free
// «شناسه» and the books hold each «شناسه» once.
TEST_F(ServerStaleFormsTest, TwoComputersNeverGiveOneIdTwice) {
    ASSERT_NO_FATAL_FAILURE(startWithThreePersonsAndProducts());
    ASSERT_NO_FATAL_FAILURE(otherComputerSaves(Json::array({Json::object({{"do", "person"}, {"id", 4}}),
                                    Json::object({{"do", "product"}, {"id", 4}, {"tag", "PD_THEIRS"}})})));

    // This computer has not read theirs yet; its forms hold «شناسه ۴».
    const QString person = await(PersonsService::addPerson(Json::object({{"ID", 4}, {"Name", "رضا"}}))).tag;
    const Json product =
        ProductRecord::newProduct(QStringLiteral("PD_MINE"), 1, Json::object({{"ID", 4}, {"Name", "مهره"}}));
    ASSERT_TRUE(await(ProductRecord::saveNewProduct(product)).isStored());

    struct Kind {
        const char* name;
        const char* section;
        const char* key;
        QString mine;
    };
    const Kind kinds[] = {{"persons", "PersonsDB", "PersonsList", person},
                          {"products", "ProductsDB", "ProductsList", QStringLiteral("PD_MINE")}};
    ASSERT_TRUE(settles([&] {
        for (const Kind& kind : kinds)
            if (staleListOf(kind.section, kind.key).size() != 5) return false;
        return true;
    }));
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::map<long long, int> ids;
        long long mine = 0;
        for (const Json& record : staleListOf(kind.section, kind.key)) {
            const long long id = JsonFields::anyTextOf(record, "ID").toLongLong();
            ++ids[id];
            if (JsonFields::anyTextOf(record, "Tag") == kind.mine) mine = id;
        }
        for (const auto& [id, count] : ids) EXPECT_EQ(count, 1) << "«شناسه» " << id << " given " << count << " times";
        EXPECT_EQ(mine, 5);
    }
    endRun();
}

// This computer saves a new person (a new product) just as it reads the one
// the other computer saved: its list was taken before theirs came, and its
// write reaches the server after theirs was read. Both records stay, on the
// server and here.
TEST_F(ServerStaleFormsTest, ASaveMadeWhileTheOtherComputersRowsAreReadKeepsThem) {
    ASSERT_NO_FATAL_FAILURE(startWithThreePersonsAndProducts());
    struct Kind {
        const char* name;
        const char* section;
        const char* key;
        Json theirs;
        Json mine;
        DataController& controller;
    };
    const Json person = PersonRecord::newPersonRecord(Database::generateTag(TagPrefix::person, 4), 1,
                                                      Json::object({{"ID", 5}, {"Name", "رضا"}}));
    const Json product =
        ProductRecord::newProduct(QStringLiteral("PD_MINE"), 1, Json::object({{"ID", 5}, {"Name", "مهره"}}));
    const Kind kinds[] = {
        {"persons", "PersonsDB", "PersonsList", Json::object({{"do", "person"}, {"id", 4}}), person,
         Database::personCTRL()},
        {"products", "ProductsDB", "ProductsList",
         Json::object({{"do", "product"}, {"id", 4}, {"tag", "PD_THEIRS"}}), product, Database::productCTRL()}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QString mineTag = JsonFields::textOf(kind.mine, "Tag");
        const auto storeHoldsMine = [&] {
            const JsonHold list = kind.controller.store()->hold(QString::fromLatin1(kind.key));
            if (list.is_array())
                for (const JsonView record : list)
                    if (JsonFields::textOf(record, "Tag") == mineTag) return true;
            return false;
        };
        std::optional<QCoro::Task<WriteOutcome>> writing;
        PgBackend::beforeRowsRead = [&](QString section) -> QCoro::Task<void> {
            if (writing || section != QLatin1String(kind.section)) co_return;
            writing.emplace(kind.controller.putRecord(QString::fromLatin1(kind.key), kind.mine));
            // Until the write is on its way to the server, behind this read.
            QElapsedTimer timer;
            timer.start();
            while (!storeHoldsMine() && timer.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        };
        ASSERT_NO_FATAL_FAILURE(otherComputerSaves(Json::array({kind.theirs})));
        const bool settled = settles([&] { return writing && staleListOf(kind.section, kind.key).size() == 5; });
        PgBackend::beforeRowsRead = nullptr;
        ASSERT_TRUE(settled) << staleListOf(kind.section, kind.key).size() << " records here"
                             << (writing ? "" : "; their rows were never read");
        EXPECT_TRUE(await(std::move(*writing)).isStored());
        await(StorageService::flush());
        auto pg = std::dynamic_pointer_cast<PgBackend>(StorageService::storageCTRL().backend);
        ASSERT_TRUE(pg);
        QStringList onServer;
        for (const PgBackend::StoredRow& row : await(pg->storedRows()))
            if (row.section == QLatin1String(kind.section) && row.key == QLatin1String(kind.key) && !row.rid.isEmpty())
                onServer << row.rid;
        EXPECT_EQ(onServer.size(), 5) << onServer.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(onServer.contains(mineTag));
    }
    endRun();
}

// The other computer saved an invoice, and this computer reads the invoices
// again as a whole; just then this computer saves its own. The save was made
// on the list as it was before the read: it is kept for the list just read and
// made there, on top of the other computer's invoice. Both invoices stay, on
// the server and on both computers.
TEST_F(ServerStaleFormsTest, ASaveMadeWhileASectionIsReadAgainKeepsWhatTheReadBrought) {
    ASSERT_NO_FATAL_FAILURE(startOnServer());
    const QString key = QStringLiteral("AccSellFactorsList");
    const auto invoice = [](const char* tag, int id) {
        const std::int64_t now = Clock::current().nowMillis();
        return Json::object({{"Tag", tag},
                             {"ID", id},
                             {"Mode", "AccSell"},
                             {"CreateDate", now},
                             {"EditDate", now},
                             {"BuyerName", "رضا"},
                             {"DescriptionText", ""},
                             {"Items", Json::array()},
                             {"Vouchers", Json::array()},
                             {"Expences", Json::array()},
                             {"FactorMoneyUnit", "IRT"}});
    };
    DataController& sell = Database::sellCTRL();
    ASSERT_TRUE(await(sell.putRecord(key, invoice("SF1", 1))).isStored());
    const auto holds = [](JsonView list, const char* tag) {
        if (list.is_array())
            for (const JsonView record : list)
                if (JsonFields::textOf(record, "Tag") == QLatin1String(tag)) return true;
        return false;
    };
    std::optional<QCoro::Task<WriteOutcome>> writing;
    StorageService::beforeSectionRead = [&](QString section) -> QCoro::Task<void> {
        if (writing || section != QLatin1String("SellDB")) co_return;
        writing.emplace(sell.putRecord(key, invoice("SF_MINE", 3)));
        // Until the store being replaced holds it.
        QElapsedTimer timer;
        timer.start();
        while (!holds(sell.store()->hold(key), "SF_MINE") && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    const auto noHook = qScopeGuard([] { StorageService::beforeSectionRead = nullptr; });
    ASSERT_NO_FATAL_FAILURE(otherComputerSaves(Json::array({Json::object(
        {{"section", "SellDB"}, {"key", "AccSellFactorsList"}, {"record", invoice("SF_THEIRS", 2)}})})));
    // Read now, before the other computer's notice could be applied row by row.
    await(Database::readNow({QStringLiteral("SellDB")}));
    const bool settled = settles([&] { return writing && sell.get(key).size() == 3; });
    StorageService::beforeSectionRead = nullptr;
    ASSERT_TRUE(writing) << "the invoices were never read again as a whole";
    await(std::move(*writing));
    await(StorageService::flush());
    EXPECT_TRUE(settled) << sell.get(key).dump();
    for (const char* tag : {"SF1", "SF_THEIRS", "SF_MINE"})
        EXPECT_TRUE(holds(sell.get(key), tag)) << tag << " is missing here";
    auto pg = std::dynamic_pointer_cast<PgBackend>(StorageService::storageCTRL().backend);
    ASSERT_TRUE(pg);
    QStringList onServer;
    for (const PgBackend::StoredRow& row : await(pg->storedRows()))
        if (row.section == QLatin1String("SellDB") && row.key == key && !row.rid.isEmpty())
            onServer << row.rid;
    onServer.sort();
    EXPECT_EQ(onServer.join(QLatin1Char(' ')).toStdString(), "SF1 SF_MINE SF_THEIRS");
    ASSERT_NO_FATAL_FAILURE(
        otherComputerSaves(Json::array({Json::object({{"do", "holds"},
                                                      {"section", "SellDB"},
                                                      {"key", "AccSellFactorsList"},
                                                      {"tags", {"SF1", "SF_THEIRS", "SF_MINE"}}})})));
    endRun();
}

// On server books an invoice number works as on one computer: the numbers
// of deleted invoices come back without naming another computer; a number
// another computer really holds moves the save on, and the editor shows the
// number it was saved with.
TEST_F(ServerStaleFormsTest, ServerBooksNumberInvoicesAsOneComputerWould) {
    startOnServer();
    const auto newEditor = [this] {
        AccBuySellTable in;
        in.mode = QStringLiteral("AccSell");
        in.isEdit = false;
        in.data = std::make_shared<Json>(Json::object({{"Tag", "TAB_1"}}));
        auto* editor = new AccBuySellTableState(in, &staleInvoiceHost());
        nav->push(editor);
        await(editor->whenOpen());
        QCoreApplication::processEvents();
        return editor;
    };
    const auto savedId = [](const QString& tag) {
        const std::optional<Json> record = Accounting::findInvoice(QStringLiteral("AccSell"), tag);
        return record ? JsonFields::anyTextOf(*record, "ID").toInt() : 0;
    };
    const auto toastText = [] { return GlassToast::current() ? GlassToast::current()->message() : QString(); };
    const auto shownNumber = [](QWidget* editor) {
        auto* label = editor->findChild<QLabel*>(QStringLiteral("number"));
        return label ? label->text() : QStringLiteral("<none>");
    };
    QStringList tags;
    for (int number = 1; number <= 2; ++number) {
        AccBuySellTableState* editor = newEditor();
        EXPECT_EQ(editor->controller()->number, number);
        ASSERT_TRUE(await(editor->_save()));
        tags << editor->controller()->tag;
        EXPECT_EQ(savedId(tags.back()), number);
        nav->pop();
        delete editor;
    }
    for (const QString& tag : tags) {
        const Vouchers::Result deleted = await(Accounting::_executeFactorDelete(true, QStringLiteral("AccSell"), tag));
        ASSERT_FALSE(Accounting::findInvoice(QStringLiteral("AccSell"), tag)) << deleted.message.toStdString();
    }
    if (GlassToast* toast = GlassToast::current()) delete toast;

    AccBuySellTableState* again = newEditor();
    EXPECT_EQ(again->controller()->number, 1);
    ASSERT_TRUE(await(again->_save()));
    EXPECT_EQ(savedId(again->controller()->tag), 1);
    EXPECT_FALSE(toastText().contains(QStringLiteral("دستگاه دیگری"))) << toastText().toStdString();
    nav->pop();
    delete again;

    // Another computer claims the next number for an invoice it has open.
    PgSettings login;
    login.port = PgTestServer::shared().port();
    login.database = PgSettings::pgDatabaseFor(kPhone);
    login.user = PgSettings::pgUserFor(kPhone);
    login.password = QStringLiteral("pw");
    std::shared_ptr<PgBackend> other = await(PgBackend::connect(login, kPhone, pgKeyOf(std::nullopt)));
    AccBuySellTableState* moved = newEditor();
    EXPECT_EQ(moved->controller()->number, 2);
    EXPECT_EQ(await(other->claimNumber(true, QStringLiteral("AccSellInvoices"), QStringLiteral("SEL_THEIRS"), std::set<int>(), 2)), 2);
    ASSERT_TRUE(await(moved->_save()));
    EXPECT_EQ(savedId(moved->controller()->tag), 3);
    EXPECT_EQ(moved->controller()->number, 3);
    EXPECT_EQ(shownNumber(moved), QStringLiteral("۳"));
    EXPECT_EQ(toastText(), InvoiceController::numberMovedTexts(3, 2, true).second);
    nav->pop();
    delete moved;
    await(other->close());
    endRun();
}

// The stock repair at opening drops an entry no saved invoice holds. While
// its write is on the way, the other computer sells the product (the sale,
// then the product with its entry). The repair was worked out without that
// sale, so it is not stored over it: it is worked out again from the sale,
// and the product ends with the sale's entry only and the stock it gives.
TEST_F(ServerStaleFormsTest, AStockRepairIsWorkedOutAgainAfterAnotherComputersSale) {
    startOnServer();
    const Json stale = Json::object({{"linkedTag", "ROW_GONE"}, {"invoiceTag", "SEL_GONE"}, {"mode", "AccSell"},
                                     {"quantity", 3}});
    const Json product = Json::object({{"Tag", "PRD_A"}, {"ID", 1}, {"Name", "کالا"}, {"Type", "product"},
                                       {"BaseStock", 10}, {"Stock", 7}, {"Exchange", Json::array({stale})}});
    ASSERT_TRUE(await(Database::productCTRL().write(QStringLiteral("ProductsList"), Json::array({product})))
                    .isStored());
    const Json sale = Json::object(
        {{"Tag", "SEL_THEIRS"}, {"ID", 1}, {"BuyerName", "علی"}, {"CreateDate", 1},
         {"Items", Json::array({Json::object({{"Tag", "ROW_THEIRS"}, {"ProductTag", "PRD_A"}, {"Quantity", 2}})})}});
    Json sold = product;
    sold["Exchange"].push_back(ProductRecord::exchangeEntryFromFactorItem(sale, sale["Items"][0],
                                                                          QStringLiteral("AccSell"), 1));
    sold["Stock"] = 5;
    const Json theirs = Json::array({Json::object({{"section", "SellDB"}, {"key", "AccSellFactorsList"}, {"record", sale}}),
                                     Json::object({{"section", "ProductsDB"}, {"key", "ProductsList"}, {"record", sold}})});
    int commits = 0;
    PgBackend::afterCipherCheck = [&commits, theirs]() -> QCoro::Task<void> {
        if (++commits == 1) otherComputerSaves(theirs);
        co_return;
    };
    const bool repaired = await(StockRepair::reconcileOpenBooks());
    PgBackend::afterCipherCheck = nullptr;
    EXPECT_TRUE(repaired);
    EXPECT_GE(commits, 2) << "the repair was not worked out again";
    ASSERT_TRUE(settles([] { return Database::pendingSections().empty(); }));
    EXPECT_TRUE(StorageService::storageCTRL().conflict().isEmpty())
        << StorageService::storageCTRL().conflict().toStdString();
    endRun();

    // As the server holds it.
    await(Database::databaseInit(kPhone));
    const Json products = Database::productCTRL().get(QStringLiteral("ProductsList"));
    ASSERT_EQ(products.size(), 1u);
    std::vector<std::string> linked;
    for (const Json& entry : products[0].value("Exchange", Json::array()))
        linked.push_back(entry.value("linkedTag", std::string()));
    EXPECT_EQ(linked, std::vector<std::string>{"ROW_THEIRS"});
    EXPECT_EQ(products[0].value("Stock", 0.0), 8.0);
    endRun();
}

// The other computer saves documents that use a person, a product, a cash
// box and a bank account; this computer, before reading them, deletes the
// four: each delete is refused, and all four stay.
TEST_F(ServerStaleFormsTest, ADeleteSeesWhatAnotherComputerJustSaved) {
    startOnServer();
    const QString person =
        await(PersonsService::addPerson(Json::object({{"ID", 1}, {"Name", "علی"}, {"StartBalance", 0.0}}))).tag;
    ASSERT_TRUE(await(ProductRecord::saveNewProduct(ProductRecord::newProduct(
                          QStringLiteral("PD1"), 1, Json::object({{"ID", 1}, {"Name", "پیچ"}}))))
                    .isStored());
    const auto emptyAccount = [](const char* tag, const char* name) {
        Json account = staleAccount(tag, name);
        account["OpeningBalance"] = 0.0;
        return account;
    };
    ASSERT_TRUE(await(AccountConfig::sandogh().persist(Json::array({emptyAccount("CB1", "صندوق")}))).isStored());
    ASSERT_TRUE(await(AccountConfig::banks().persist(Json::array({emptyAccount("BK1", "ملت")}))).isStored());
    // Nothing uses them yet: this computer would delete each.
    for (const auto& refusal : {RecordReferences::personsRefusal({person}), RecordReferences::productsRefusal({"PD1"}),
                                RecordReferences::accountsRefusal({"CB1"}), RecordReferences::accountsRefusal({"BK1"})})
        ASSERT_FALSE(refusal) << refusal->toStdString();

    const std::int64_t now = Clock::current().nowMillis();
    const Json preInvoice = Json::object(
        {{"Tag", "PSF_THEIRS"}, {"ID", 1}, {"Mode", "PreSell"}, {"CreateDate", now}, {"EditDate", now},
         {"BuyerTag", person.toStdString()}, {"BuyerName", "علی"},
         {"Items", Json::array({Json::object({{"Tag", "ROW1"}, {"ProductTag", "PD1"}, {"Quantity", 1}, {"Price", 10}})})},
         {"Vouchers", Json::array()}, {"Expences", Json::array()}, {"FactorMoneyUnit", "IRT"}});
    const auto voucher = [](const char* direction, const char* tag, const char* account, const char* kind) {
        Vouchers::VoucherFields fields;
        fields.voucherType = QStringLiteral("Cash");
        fields.date = QStringLiteral("1404/12/20");
        fields.price = QStringLiteral("500");
        fields.accountTag = QString::fromLatin1(account);
        fields.accountKind = QString::fromLatin1(kind);
        const Json record = Vouchers::newFormVoucher(1, QString::fromLatin1(tag), QString::fromLatin1(direction), fields, 1);
        return Json::object({{"section", "TransferDB"}, {"key", Vouchers::listKeyFor(QString::fromLatin1(direction)).toStdString()},
                             {"tagKey", "voucherTag"}, {"record", record}});
    };
    ASSERT_NO_FATAL_FAILURE(otherComputerSaves(Json::array({Json::object({{"section", "SellDB"}, {"key", "PreSellFactorsList"}, {"record", preInvoice}}),
                                    voucher("Receipt", "VR_THEIRS", "CB1", "cash"),
                                    voucher("Payment", "VP_THEIRS", "BK1", "bank")})));

    struct Delete {
        const char* name;
        std::function<WriteOutcome()> run;
        std::function<bool()> stays;
    };
    const Delete deletes[] = {
        {"person", [&] { return await(PersonsService::deletePerson(person)); },
         [&] { return PersonsService::personByTag(person).has_value(); }},
        {"product", [] { return await(ProductRecord::deleteProduct(QStringLiteral("PD1"))).value_or(WriteOutcome::stored()); },
         [] { return Database::productByTag(QStringLiteral("PD1")).has_value(); }},
        {"cash box",
         [] { return await(AccountConfig::sandogh().removeAccount(QStringLiteral("CB1"))).value_or(WriteOutcome::stored()); },
         [] { return AccountConfig::findAccountByTag(QStringLiteral("CB1")).has_value(); }},
        {"bank account",
         [] { return await(AccountConfig::banks().removeAccount(QStringLiteral("BK1"))).value_or(WriteOutcome::stored()); },
         [] { return AccountConfig::findAccountByTag(QStringLiteral("BK1")).has_value(); }},
    };
    for (const Delete& d : deletes) {
        SCOPED_TRACE(d.name);
        const WriteOutcome outcome = d.run();
        EXPECT_EQ(outcome.status, WriteOutcome::Status::refused) << outcome.reason.toStdString();
        EXPECT_TRUE(d.stays());
    }
    // Once both settle, the books still hold all four.
    ASSERT_TRUE(settles([] { return Database::pendingSections().empty(); }));
    EXPECT_TRUE(PersonsService::personByTag(person));
    EXPECT_TRUE(Database::productByTag(QStringLiteral("PD1")));
    EXPECT_TRUE(AccountConfig::findAccountByTag(QStringLiteral("CB1")));
    EXPECT_TRUE(AccountConfig::findAccountByTag(QStringLiteral("BK1")));
}

// The other computer deletes a person while this one has a sale invoice
// open on it and a receipt to save for it: both saves are refused, naming
// the person, nothing is stored, and the invoice editor keeps its edits.
TEST_F(ServerStaleFormsTest, ADocumentNamingARecordDeletedElsewhereIsNotSaved) {
    startOnServer();
    const PersonsService::Added added =
        await(PersonsService::addPerson(Json::object({{"ID", 1}, {"Name", "علی"}, {"StartBalance", 0.0}})));
    ASSERT_TRUE(added.outcome.isStored());
    const QString person = added.tag;
    const std::optional<Json> personRecord = PersonsService::personByTag(person);
    ASSERT_TRUE(personRecord);
    auto* editor = newEditorFor<AccBuySellTable, AccBuySellTableState>(QStringLiteral("AccSell"), *personRecord);
    InvoiceManager receipts(QStringLiteral("Receipt"), false);
    await(receipts.load());

    ASSERT_NO_FATAL_FAILURE(
        otherComputerSaves(Json::array({Json::object({{"do", "deletePerson"}, {"tag", person.toStdString()}})})));

    const QString refusal = QStringLiteral("شخص «علی» در دستگاه دیگری حذف شده است؛ این سند ذخیره نشد.");
    EXPECT_FALSE(await(editor->_save()));
    EXPECT_EQ(GlassToast::current() ? GlassToast::current()->message() : QString(), refusal);
    EXPECT_FALSE(Accounting::findInvoice(QStringLiteral("AccSell"), editor->controller()->tag));
    // The page keeps its edits.
    EXPECT_EQ(editor->controller()->buyerTag, person);

    const Vouchers::Result receipt = await(Vouchers::saveVoucher(cashReceiptFrom(person), &receipts));
    EXPECT_FALSE(receipt.ok);
    // The invoice's save read the delete in: the books no longer hold it.
    EXPECT_EQ(receipt.message, QStringLiteral("شخص «علی» از دفتر حذف شده است؛ این سند ذخیره نشد."));

    ASSERT_TRUE(settles([] { return Database::pendingSections().empty(); }));
    EXPECT_FALSE(PersonsService::personByTag(person));
    EXPECT_EQ(staleListOf("SellDB", "AccSellFactorsList").size(), 0u);
    EXPECT_EQ(staleListOf("TransferDB", "ReceiptList").size(), 0u);
    // Closed unsaved, the editor gives its number back before the run ends.
    const std::weak_ptr<InvoiceManager> numbers = editor->controller()->manager;
    nav->pop();
    delete editor;
    EXPECT_TRUE(settles([&] { return numbers.expired(); }));
    endRun();
}

// The other computer deletes the person a document names after this
// computer checked it and before the document is stored (inside its commit).
// The sale invoice, the fast invoice and the receipt are each refused naming
// the person, none of their writes is stored (the invoice's stock neither),
// nothing waits as a conflict, and the edits stay on the page.
TEST_F(ServerStaleFormsTest, ADocumentIsNotStoredWhenItsPersonIsDeletedWhileItIsWritten) {
    startOnServer();
    InvoiceManager receipts(QStringLiteral("Receipt"), false);
    await(receipts.load());
    struct Document {
        const char* name;
        // Saves a document naming `person` («علی»); answers what the save said.
        std::function<QString(const QString& person)> save;
        std::function<bool()> stored;
    };
    const auto newPerson = [](int id) {
        const PersonsService::Added added =
            await(PersonsService::addPerson(Json::object({{"ID", id}, {"Name", "علی"}, {"StartBalance", 0.0}})));
        EXPECT_TRUE(added.outcome.isStored());
        return added.tag;
    };
    QString sale, fast;
    const Document documents[] = {
        {"sale invoice",
         [&](const QString& person) {
             return savedInNewEditor<AccBuySellTable, AccBuySellTableState>(QStringLiteral("AccSell"), person, sale);
         },
         [&] { return Accounting::findInvoice(QStringLiteral("AccSell"), sale).has_value(); }},
        {"fast invoice",
         [&](const QString& person) {
             return savedInNewEditor<FastBuySellTable, FastBuySellTableState>(QStringLiteral("Sell"), person, fast);
         },
         [&] { return staleListOf("SellDB", "FastSellFactorsList").size() > 0; }},
        {"receipt",
         [&](const QString& person) {
             const Vouchers::Result receipt = await(Vouchers::saveVoucher(cashReceiptFrom(person), &receipts));
             EXPECT_FALSE(receipt.ok);
             return receipt.message;
         },
         [] { return staleListOf("TransferDB", "ReceiptList").size() > 0; }},
    };
    int id = 1;
    for (const Document& document : documents) {
        SCOPED_TRACE(document.name);
        const QString person = newPerson(id++);
        ASSERT_TRUE(settles([] { return Database::pendingSections().empty(); }));
        if (GlassToast* toast = GlassToast::current()) delete toast;
        int commits = 0;
        const Json theirs = Json::array({Json::object({{"do", "deletePerson"}, {"tag", person.toStdString()}})});
        PgBackend::afterCipherCheck = [&commits, theirs]() -> QCoro::Task<void> {
            if (++commits == 1) otherComputerSaves(theirs);
            co_return;
        };
        const QString said = document.save(person);
        PgBackend::afterCipherCheck = nullptr;
        EXPECT_GE(commits, 1);
        EXPECT_EQ(said, QStringLiteral("شخص «علی» در دستگاه دیگری حذف شده است؛ این سند ذخیره نشد."));
        ASSERT_TRUE(settles([] { return Database::pendingSections().empty(); }));
        EXPECT_FALSE(document.stored());
        EXPECT_FALSE(PersonsService::personByTag(person));
        EXPECT_TRUE(StorageService::storageCTRL().conflict().isEmpty())
            << StorageService::storageCTRL().conflict().toStdString();
        for (const Database::SectionEntry& entry : Database::_sections())
            if (const BooksStore* store = entry.controller().store())
                EXPECT_FALSE(store->holdsUnsent()) << entry.name.toStdString();
    }
    endRun();
    // Opened again from the server: none of the three is there.
    await(Database::databaseInit(kPhone));
    for (const Document& document : documents) EXPECT_FALSE(document.stored()) << document.name;
    endRun();
}

// Every form saved while the server is stopped (before anything notices):
// the whole document is kept in the outbox for the server, and the form is
// done with it. It says so in the one sentence kept changes get, with no
// «ذخیره نشد»; it is clean and the exit question lists nothing; no store
// holds a part of it outside the outbox. Once the server is back the record
// is stored as typed, and saving again raises no conflict with itself.
TEST_F(ServerStaleFormsTest, ASaveWhileTheServerIsAwayIsKeptWholeOnEveryForm) {
    PgTestServer& server = PgTestServer::shared();
    freshServerBooks();
    const int retryBefore = BooksStore::retryDelayMs;
    BooksStore::retryDelayMs = 100;
    const auto restoreRetry = qScopeGuard([&] { BooksStore::retryDelayMs = retryBefore; });
    openWindow(true);
    StorageController& c = StorageService::storageCTRL();
    auto pg = std::dynamic_pointer_cast<PgBackend>(c.backend);
    ASSERT_TRUE(pg && pg->mirror()) << "the books keep no offline copy";
    const auto pump = [](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    const auto waitFor = [](const std::function<bool()>& done, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    const auto anyUnsaved = [] {
        QStringList unsaved;
        for (const Database::SectionEntry& entry : Database::_sections())
            if (const BooksStore* store = entry.controller().store(); store && store->hasUnsaved())
                unsaved << entry.name;
        return unsaved;
    };
    const auto anyUnsent = [] {
        for (const Database::SectionEntry& entry : Database::_sections())
            if (const BooksStore* store = entry.controller().store(); store && store->holdsUnsent())
                return true;
        return false;
    };
    const auto dirty = [this](QWidget* form) {
        if (!form || nav->top() != form) return false; // closed: done with it
        if (UnsavedWork* work = UnsavedWork::of(form)) return !work->unsavedItems().isEmpty();
        if (auto* editor = dynamic_cast<InvoiceEditorPage*>(form)) return editor->controller()->dirty();
        return false;
    };
    // A save that asks anything (a conflict with itself) is answered "mine"
    // and counted.
    const auto saveAnswering = [&](const StaleFormKind& kind, QWidget* form) {
        bool done = false;
        std::function<QCoro::Task<void>()> run = [&]() -> QCoro::Task<void> {
            co_await kind.save(form);
            done = true;
        };
        QCoro::Task<void> saving = run();
        bool asked = false;
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (AppDialogWindow* dialog = shownDialog()) {
                asked = true;
                if (auto* mine = dialog->findChild<QAbstractButton*>(QStringLiteral("keepMine")))
                    mine->click();
                else
                    dialog->finish(std::nullopt);
            }
        }
        await(std::move(saving));
        return asked;
    };

    const std::vector<StaleFormKind> kinds = staleFormKinds();
    for (const StaleFormKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QStringList tags = kind.seed();
        ASSERT_FALSE(tags.isEmpty());
        const QString tag = tags[0];
        const std::optional<Json> record = staleLive(kind, tag);
        ASSERT_TRUE(record);
        QPointer<QWidget> form = kind.open(*record);
        nav->push(form);
        QCoreApplication::processEvents();
        staleType(form, kind.typedField, kind.typedText);
        GlassToast* before = GlassToast::current();
        if (before) before->dismiss();
        int told = 0;
        QObject context;
        QObject::connect(&c, &StorageController::changeKept, &context, [&] { ++told; });

        server.stopImmediately();
        const bool asked = saveAnswering(kind, form);
        pump(50);
        EXPECT_FALSE(asked) << "the save asked a question";
        // What the form shows: the kept sentence, nothing "not saved".
        EXPECT_GT(told, 0) << "not kept for the server";
        GlassToast* shown = GlassToast::current();
        ASSERT_TRUE(shown) << "nothing told";
        EXPECT_EQ(shown->caption().toStdString(), keptCaption().toStdString())
            << shown->message().toStdString();
        EXPECT_EQ(shown->message().toStdString(), WriteOutcome::keptOfflineText().toStdString());
        // Clean, and nothing for the exit question.
        EXPECT_FALSE(dirty(form));
        EXPECT_TRUE(UnsavedWork::holdersIn(window).isEmpty());
        // The whole document in the outbox: no store holds a part outside it.
        EXPECT_EQ(anyUnsaved().join(QLatin1Char(' ')).toStdString(), "");
        EXPECT_GT(pg->unsentCount().value_or(0), 0);
        const std::optional<Json> kept = staleLive(kind, tag);
        ASSERT_TRUE(kept);

        // The server back: stored as kept, nothing set aside or in conflict.
        server.start();
        EXPECT_TRUE(waitFor([&] { return pg->unsentCount() == 0 && !anyUnsent(); }, 20000))
            << "still unsent: " << pg->unsentCount().value_or(-1);
        EXPECT_TRUE(pg->conflictedUnsent().empty());
        EXPECT_TRUE(c.conflict().isEmpty()) << c.conflict().toStdString();
        {
            PgSettings direct = c.settings().forPhone(kPhone, QStringLiteral("pw"));
            std::shared_ptr<PostgresBackend> reader = await(access.connect(
                direct, kPhone,
                [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; }, nullptr));
            const SectionSlices slices = await(reader->load(QString::fromLatin1(kind.section)));
            await(reader->close());
            std::optional<Json> onServer;
            for (const auto& [key, years] : slices)
                if (key == kind.listKey)
                    for (const auto& [year, slice] : years)
                        if (slice.value.is_array())
                            for (const Json& one : slice.value)
                                if (JsonFields::anyTextOf(one, kind.tagKey) == tag) onServer = one;
            ASSERT_TRUE(onServer) << "the record is not on the server";
            EXPECT_TRUE(OpenedRecord::sameValue(*onServer, *kept)) << onServer->dump() << "\n"
                                                                   << kept->dump();
        }

        // Saved again, in the same editor or a form opened anew: no question
        // about its own change, and stored.
        QPointer<QWidget> again = form;
        if (!again || nav->top() != again) {
            if (again) nav->pop();
            const std::optional<Json> live = staleLive(kind, tag);
            ASSERT_TRUE(live);
            again = kind.open(*live);
            nav->push(again);
            QCoreApplication::processEvents();
        }
        staleType(again, kind.typedField, kind.typedText + QStringLiteral(" دوم"));
        if (auto* editor = dynamic_cast<InvoiceEditorPage*>(again.data())) editor->controller()->markDirty();
        EXPECT_FALSE(saveAnswering(kind, again)) << "the second save asked about its own change";
        EXPECT_TRUE(waitFor([&] { return !anyUnsent(); }, 10000));
        if (again && nav->top() == again) nav->pop();
        if (form && nav->top() == form) nav->pop();
        QCoreApplication::processEvents();
    }

    // The writes the other pages make, through the services they call (the
    // pages only read isDone()): each answers kept, the whole of it in the
    // outbox, told once, and stored once the server is back.
    struct ServiceWrite {
        const char* name;
        std::function<void()> prepare;
        std::function<QCoro::Task<std::optional<WriteOutcome>>()> write;
    };
    const auto some = [](QCoro::Task<WriteOutcome> task) -> QCoro::Task<std::optional<WriteOutcome>> {
        WriteOutcome outcome = co_await std::move(task);
        co_return outcome;
    };
    const ServiceWrite writes[] = {
        {"VAT payment",
         [] {
             EXPECT_TRUE(await(AccountConfig::banks().persist(Json::array({staleAccount("BKV", "ملت")}))).isStored());
         },
         [] {
             return TaxService::postVatPayment(QStringLiteral("1404/02/10"), QString(), QStringLiteral("بهار 1404"),
                                               QStringLiteral("BKV"), 10);
         }},
        {"payroll rates", [] {},
         [&] {
             PayrollRates rates = PayrollService::defaultRatesFor(1404);
             rates.minimumWage = 10'000'000;
             return some(PayrollService::savePayrollRates(rates));
         }},
        {"product removed",
         [] {
             EXPECT_TRUE(await(ProductRecord::saveNewProduct(ProductRecord::newProduct(
                                   QStringLiteral("PDX"), 1, Json::object({{"ID", 90}, {"Name", "مهره"}}))))
                             .isStored());
         },
         [] {
             const QStringList tags(QStringLiteral("PDX"));
             return ProductRecord::deleteProducts(tags);
         }},
        {"cash box removed",
         [] {
             // Nothing held: a box with a balance is not removed.
             Json box = staleAccount("CBX", "صندوق دوم");
             box["OpeningBalance"] = 0.0;
             EXPECT_TRUE(await(AccountConfig::sandogh().persist(Json::array({box}))).isStored());
         },
         [] { return AccountConfig::sandogh().removeAccount(QStringLiteral("CBX")); }},
        {"person removed", [] {}, [&] { return some(PersonsService::deletePerson(QStringLiteral("PS2"))); }},
    };
    for (const ServiceWrite& w : writes) {
        SCOPED_TRACE(w.name);
        w.prepare();
        int told = 0;
        QObject context;
        QObject::connect(&c, &StorageController::changeKept, &context, [&] { ++told; });
        server.stopImmediately();
        const std::optional<WriteOutcome> outcome = await(w.write());
        pump(20);
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(outcome->isKept()) << int(outcome->status) << " " << outcome->reason.toStdString();
        EXPECT_GT(told, 0);
        EXPECT_EQ(anyUnsaved().join(QLatin1Char(' ')).toStdString(), "");
        EXPECT_GT(pg->unsentCount().value_or(0), 0);
        server.start();
        EXPECT_TRUE(waitFor([&] { return pg->unsentCount() == 0 && !anyUnsent(); }, 20000));
        EXPECT_TRUE(pg->conflictedUnsent().empty());
        EXPECT_TRUE(c.conflict().isEmpty()) << c.conflict().toStdString();
    }
    endRun();
}

// The other computer saves its document while this computer's delete is
// being committed, after the check found nothing using the record: the
// delete is still refused and the record stays. A document that does not
// use the record lets the delete through, and neither tells of a conflict.
TEST_F(ServerStaleFormsTest, ADeleteSeesADocumentSavedWhileItIsWritten) {
    startOnServer();
    const QString person =
        await(PersonsService::addPerson(Json::object({{"ID", 1}, {"Name", "علی"}, {"StartBalance", 0.0}}))).tag;
    const QString unused =
        await(PersonsService::addPerson(Json::object({{"ID", 2}, {"Name", "رضا"}, {"StartBalance", 0.0}}))).tag;
    ASSERT_TRUE(await(ProductRecord::saveNewProduct(ProductRecord::newProduct(
                          QStringLiteral("PD1"), 1, Json::object({{"ID", 1}, {"Name", "پیچ"}}))))
                    .isStored());
    Json cashBox = staleAccount("CB1", "صندوق");
    cashBox["OpeningBalance"] = 0.0;
    ASSERT_TRUE(await(AccountConfig::sandogh().persist(Json::array({cashBox}))).isStored());

    const std::int64_t now = Clock::current().nowMillis();
    const auto preInvoice = [now](const char* tag, const QString& buyer, Json items) {
        return Json::array({Json::object(
            {{"section", "SellDB"}, {"key", "PreSellFactorsList"},
             {"record", Json::object({{"Tag", tag}, {"ID", 1}, {"Mode", "PreSell"}, {"CreateDate", now},
                                      {"EditDate", now}, {"BuyerTag", buyer.toStdString()}, {"BuyerName", "علی"},
                                      {"Items", std::move(items)}, {"Vouchers", Json::array()},
                                      {"Expences", Json::array()}, {"FactorMoneyUnit", "IRT"}})}})});
    };
    Vouchers::VoucherFields fields;
    fields.voucherType = QStringLiteral("Cash");
    fields.date = QStringLiteral("1404/12/20");
    fields.price = QStringLiteral("500");
    fields.accountTag = QStringLiteral("CB1");
    fields.accountKind = QStringLiteral("cash");
    const Json receipt = Json::array({Json::object(
        {{"section", "TransferDB"}, {"key", Vouchers::listKeyFor(QStringLiteral("Receipt")).toStdString()},
         {"tagKey", "voucherTag"},
         {"record", Vouchers::newFormVoucher(1, QStringLiteral("VR_THEIRS"), QStringLiteral("Receipt"), fields, 1)}})});

    struct Delete {
        const char* name;
        Json theirs; // what the other computer saves inside the delete's commit
        std::function<WriteOutcome()> run;
        std::function<bool()> stays;
        bool refused;
    };
    const Delete deletes[] = {
        {"person", preInvoice("PSF_PERSON", person, Json::array()),
         [&] { return await(PersonsService::deletePerson(person)); },
         [&] { return PersonsService::personByTag(person).has_value(); }, true},
        {"product",
         preInvoice("PSF_PRODUCT", QString(),
                    Json::array({Json::object({{"Tag", "ROW1"}, {"ProductTag", "PD1"}, {"Quantity", 1}, {"Price", 10}})})),
         [] { return await(ProductRecord::deleteProduct(QStringLiteral("PD1"))).value_or(WriteOutcome::stored()); },
         [] { return Database::productByTag(QStringLiteral("PD1")).has_value(); }, true},
        {"cash box", receipt,
         [] { return await(AccountConfig::sandogh().removeAccount(QStringLiteral("CB1"))).value_or(WriteOutcome::stored()); },
         [] { return AccountConfig::findAccountByTag(QStringLiteral("CB1")).has_value(); }, true},
        {"person no document uses", preInvoice("PSF_OTHER", person, Json::array()),
         [&] { return await(PersonsService::deletePerson(unused)); },
         [&] { return PersonsService::personByTag(unused).has_value(); }, false},
    };
    for (const Delete& d : deletes) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(settles([] { return Database::pendingSections().empty(); }));
        int commits = 0;
        const Json theirs = d.theirs;
        PgBackend::afterCipherCheck = [&commits, theirs]() -> QCoro::Task<void> {
            if (++commits == 1) otherComputerSaves(theirs);
            co_return;
        };
        const WriteOutcome outcome = d.run();
        PgBackend::afterCipherCheck = nullptr;
        ASSERT_GE(commits, 1);
        if (d.refused) {
            EXPECT_EQ(outcome.status, WriteOutcome::Status::refused) << outcome.reason.toStdString();
            EXPECT_TRUE(d.stays());
        } else {
            EXPECT_TRUE(outcome.isStored()) << outcome.reason.toStdString();
            EXPECT_FALSE(d.stays());
        }
        EXPECT_TRUE(StorageService::storageCTRL().conflict().isEmpty())
            << StorageService::storageCTRL().conflict().toStdString();
    }
    // Once both settle, the books hold the three, and not the one let go.
    ASSERT_TRUE(settles([] { return Database::pendingSections().empty(); }));
    EXPECT_TRUE(PersonsService::personByTag(person));
    EXPECT_TRUE(Database::productByTag(QStringLiteral("PD1")));
    EXPECT_TRUE(AccountConfig::findAccountByTag(QStringLiteral("CB1")));
    EXPECT_FALSE(PersonsService::personByTag(unused));
    endRun();
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppFonts::load();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
