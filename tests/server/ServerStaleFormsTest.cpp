// Two computers on one server's books, each with a form open on the same
// record: the other computer (a second run of the program) changes or
// removes it, and this computer's save asks instead of writing over it.
#include "accounting/ui/AccBuySellTable.h"
#include "accounting/ui/AccInvoiceHost.h"
#include "accounting/ui/InvoiceEditorPage.h"
#include "accounts/AccountConfig.h"
#include "accounts/ui/NewAccount.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "expenses/ExpenceCatalogue.h"
#include "expenses/ExpenceSaving.h"
#include "expenses/ui/NewExpence.h"
#include "fastinvoices/FastInvoices.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "invoice/InvoiceController.h"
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
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QVBoxLayout>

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

// Every form saved while the server is stopped (before anything notices):
// the whole document is kept in the outbox for the server, and the form is
// done with it. It says so in the one sentence kept changes get, with no
// «ذخیره نشد»; it is clean and the exit question lists nothing; no store
// holds a part of it outside the outbox. Once the server is back the record
// is stored as typed, and saving again raises no conflict with itself.
TEST_F(ServerStaleFormsTest, ASaveWhileTheServerIsAwayIsKeptWholeOnEveryForm) {
    PgTestServer& server = PgTestServer::shared();
    const QString role = PgSettings::pgUserFor(kPhone), db = PgSettings::pgDatabaseFor(kPhone);
    // The other test of this program may have made them.
    server.execAdmin(QStringLiteral("postgres"),
                     QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(db));
    server.execAdmin(QStringLiteral("postgres"),
                     QStringLiteral("DO $$ BEGIN CREATE ROLE \"%1\" LOGIN PASSWORD 'pw'; "
                                    "EXCEPTION WHEN duplicate_object THEN NULL; END $$")
                         .arg(role));
    server.execAdmin(QStringLiteral("postgres"),
                     QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\" ENCODING 'UTF8'").arg(db, role));
    chooseServer(server.port());
    await(Database::databaseInit(kPhone));
    Database::usersCTRL().setCurrentUser(
        Json::object({{"Tag", "USR_0"}, {"Username", "owner"}, {"IsAdmin", true}, {"IsActive", true}}));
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

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppFonts::load();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
