// Two computers on one real server's books, each a run of this program with
// its own documents folder (and so its own offline copy), driven through the
// program's forms and services in a seeded random order: persons, products,
// invoices and vouchers made, edited and deleted, saves of both computers
// racing (both read, then both write), one computer killed in the middle of
// an edit and started again on the same folder, and the server stopped and
// started. Once both have settled, the books on the server must hold: every
// «شناسه» and every invoice and voucher number once; every save a computer
// was told is done (stored, or kept for the server); the stock the saved
// invoices give; and no document naming a deleted person or product.
// TOVINEL_TWOSTORE_SEED reruns one seed alone (or a list, "4,6,9"),
// TOVINEL_TWOSTORE_STEPS sets their length; a failure prints the seed and
// the steps taken.
#include "accounting/InvoiceDeletion.h"
#include "accounting/ui/AccBuySellTable.h"
#include "auth/AccountService.h"
#include "auth/SignInBooks.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "invoice/InvoiceController.h"
#include "invoice/InvoiceManager.h"
#include "invoice/StockRepair.h"
#include "invoice/ui/ProductSearchCell.h"
#include "persons/PersonsService.h"
#include "persons/ui/Newperson.h"
#include "platform/Folders.h"
#include "products/ProductRecord.h"
#include "products/ui/Newproduct.h"
#include "server/PgBackend.h"
#include "server/PgConnection.h"
#include "server/PgServerAccess.h"
#include "server/testing/PgTestServer.h"
#include "server/ui/ConnectionGuard.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "vouchers/VoucherBooks.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <qcoro/qcorotimer.h>
#include <random>
#include <set>
#include <unistd.h>

// Named rather than anonymous: the test class captures these.
namespace TwoComputersParts {

constexpr int kTwoTickMs = 100;
const QString kTwoPhone = QStringLiteral("+989121000086");

bool twoWait(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void twoSay(const Json& reply) {
    const std::string line = "R " + reply.dump() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string twoText(const QString& text) { return text.toStdString(); }

// The books on the server as one list per key, every year joined.
Json twoListOf(const SectionSlices& slices, const char* key) {
    Json out = Json::array();
    const auto* years = slices.find(key);
    if (!years) return out;
    for (const auto& [year, slice] : *years)
        if (slice.value.is_array())
            for (const Json& record : slice.value) out.push_back(record);
    return out;
}

// --- The computer: a run of the program that takes commands ----------------

// Whether a write was told done: stored, or kept for the server.
bool twoTold(const WriteOutcome& outcome) {
    return outcome.isStored() || outcome.status == WriteOutcome::Status::queued;
}

class TwoComputer : public QObject {
  public:
    Navigator* nav = nullptr;
    QWidget window;
    std::map<int, QPointer<QWidget>> forms;
    std::map<int, Json> prepared;
    std::unique_ptr<InvoiceManager> receipts;

    TwoComputer() {
        window.setLayoutDirection(Qt::RightToLeft);
        nav = new Navigator;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(nav);
        nav->push(new QWidget);
        window.resize(1100, 800);
        window.show();
    }

    static Json listOf(DataController& section, const char* key) {
        const Json list = section.get(QString::fromLatin1(key));
        return list.is_array() ? list : Json::array();
    }
    // The k-th record of the list in tag order, as this computer sees it.
    static std::optional<Json> pick(const Json& list, const char* tagKey, int k) {
        std::vector<Json> records(list.begin(), list.end());
        if (records.empty()) return std::nullopt;
        std::sort(records.begin(), records.end(), [tagKey](const Json& a, const Json& b) {
            return a.value(tagKey, std::string()) < b.value(tagKey, std::string());
        });
        return records[std::size_t(k) % records.size()];
    }
    static std::optional<Json> recordNamed(const Json& list, const char* key, const std::string& value) {
        for (const Json& record : list)
            if (record.value(key, std::string()) == value) return record;
        return std::nullopt;
    }

    void type(QWidget* form, const char* field, const QString& text) {
        auto* line = form->findChild<QLineEdit*>(QString::fromLatin1(field));
        if (!line) throw std::runtime_error(std::string("no field ") + field);
        line->setText(text);
    }

    QCoro::Task<Json> run(Json c) {
        const std::string op = c.value("op", std::string());
        const int slot = c.value("slot", 0);
        const int k = c.value("pick", 0);
        Json reply = Json::object();
        if (op == "newPerson" || op == "editPerson") {
            std::optional<Json> record;
            if (op == "editPerson") {
                record = pick(listOf(Database::personCTRL(), "PersonsList"), "Tag", k);
                if (!record) co_return Json::object({{"none", true}});
                reply["tag"] = record->value("Tag", std::string());
                reply["name"] = record->value("Name", std::string());
            }
            auto* form = new Newperson(record);
            nav->push(form);
            QCoreApplication::processEvents();
            type(form, op == "newPerson" ? "name" : "family", QString::fromStdString(c["text"].get<std::string>()));
            forms[slot] = form;
        } else if (op == "newProduct" || op == "editProduct") {
            std::optional<Json> record;
            if (op == "editProduct") {
                record = pick(listOf(Database::productCTRL(), "ProductsList"), "Tag", k);
                if (!record) co_return Json::object({{"none", true}});
                reply["tag"] = record->value("Tag", std::string());
                reply["name"] = record->value("Name", std::string());
            }
            auto* form = new Newproduct(record);
            nav->push(form);
            QCoreApplication::processEvents();
            const QString text = QString::fromStdString(c["text"].get<std::string>());
            if (op == "newProduct") {
                type(form, "nameField", text);
                type(form, "openingStockField", QString::number(c.value("opening", 0)));
            } else {
                type(form, "codeField", text);
            }
            forms[slot] = form;
        } else if (op == "newInvoice") {
            const std::optional<Json> person = pick(listOf(Database::personCTRL(), "PersonsList"), "Tag", k);
            const std::optional<Json> product =
                pick(listOf(Database::productCTRL(), "ProductsList"), "Tag", c.value("product", 0));
            if (!person || !product) co_return Json::object({{"none", true}});
            AccBuySellTable in;
            in.mode = QString::fromStdString(c["mode"].get<std::string>());
            in.isEdit = false;
            in.data = std::make_shared<Json>(Json::object());
            auto* editor = new AccBuySellTableState(in, &host());
            nav->push(editor);
            co_await editor->whenOpen();
            editor->_onBuyerSelected(*person);
            editor->_addItem();
            QCoreApplication::processEvents();
            auto* cell = qobject_cast<ProductSearchCell*>(editor->rowView(editor->rowCount() - 1)->product);
            if (!cell) throw std::runtime_error("no product cell");
            co_await cell->pick(*product);
            QCoreApplication::processEvents();
            InvoiceController* ctrl = editor->controller();
            InvoiceItem& item = ctrl->items.back();
            item.quantity = c.value("quantity", 1);
            item.price = 1000;
            item.resetTexts();
            ctrl->recalculate(int(ctrl->items.size()) - 1);
            co_await stockSettled(ctrl);
            reply["tag"] = twoText(ctrl->tag);
            reply["person"] = person->value("Tag", std::string());
            reply["product"] = product->value("Tag", std::string());
            forms[slot] = editor;
        } else if (op == "newVoucher") {
            const std::optional<Json> person = pick(listOf(Database::personCTRL(), "PersonsList"), "Tag", k);
            if (!person) co_return Json::object({{"none", true}});
            reply["person"] = person->value("Tag", std::string());
            prepared[slot] = c;
            prepared[slot]["person"] = *person;
        } else if (op == "deletePerson" || op == "deleteProduct" || op == "deleteInvoice" || op == "deleteVoucher") {
            // Chosen now, deleted when saved: the list page's delete.
            std::optional<Json> record;
            const char* tagKey = "Tag";
            if (op == "deletePerson") record = pick(listOf(Database::personCTRL(), "PersonsList"), tagKey, k);
            else if (op == "deleteProduct") record = pick(listOf(Database::productCTRL(), "ProductsList"), tagKey, k);
            else if (op == "deleteInvoice")
                record = pick(Accounting::invoicesOf(QString::fromStdString(c["mode"].get<std::string>())).toJson(),
                              tagKey, k);
            else {
                tagKey = "voucherTag";
                record = pick(listOf(Database::transferCTRL(), "ReceiptList"), tagKey, k);
            }
            if (!record) co_return Json::object({{"none", true}});
            reply["tag"] = record->value(tagKey, std::string());
            reply["name"] = record->value("Name", std::string());
            prepared[slot] = c;
            prepared[slot]["tag"] = reply["tag"];
        } else if (op == "save") {
            Json saved = co_await save(slot);
            reply = std::move(saved);
        } else if (op == "settle") {
            const bool settled = co_await settle();
            reply["ok"] = settled;
        } else if (op == "quit") {
            reply["ok"] = true;
        } else {
            throw std::runtime_error("unknown command " + op);
        }
        co_return reply;
    }

    QCoro::Task<Json> save(int slot) {
        Json reply = Json::object();
        if (auto found = prepared.find(slot); found != prepared.end()) {
            const Json c = found->second;
            prepared.erase(found);
            const std::string op = c["op"].get<std::string>();
            const QString tag = QString::fromStdString(c.value("tag", std::string()));
            bool told = false;
            QString reason;
            if (op == "deletePerson") {
                const WriteOutcome outcome = co_await PersonsService::deletePerson(tag);
                told = twoTold(outcome);
                reason = outcome.reason;
            } else if (op == "deleteProduct") {
                const std::optional<WriteOutcome> outcome = co_await ProductRecord::deleteProduct(tag);
                told = outcome && twoTold(*outcome);
                if (outcome) reason = outcome->reason;
            } else if (op == "deleteInvoice") {
                const Vouchers::Result result = co_await Accounting::_executeFactorDelete(
                    true, QString::fromStdString(c["mode"].get<std::string>()), tag);
                told = result.ok;
                reason = result.message;
            } else if (op == "deleteVoucher") {
                const Vouchers::Result result = co_await Vouchers::deleteVoucher(QStringLiteral("Receipt"), tag);
                told = result.ok;
                reason = result.message;
            } else if (op == "newVoucher") {
                if (!receipts) {
                    receipts = std::make_unique<InvoiceManager>(QStringLiteral("Receipt"), false);
                    co_await receipts->load();
                }
                const Json& person = c["person"];
                Vouchers::SaveRequest request;
                request.direction = QStringLiteral("Receipt");
                request.fields.voucherType = QStringLiteral("Cash");
                request.fields.date = QStringLiteral("1405/01/10");
                request.fields.price = QStringLiteral("500");
                request.fields.note = QString::fromStdString(c["text"].get<std::string>());
                request.fields.personName = QString::fromStdString(person.value("Name", std::string()));
                request.fields.personTag = QString::fromStdString(person.value("Tag", std::string()));
                const Vouchers::Result result = co_await Vouchers::saveVoucher(request, receipts.get());
                told = result.ok;
                reason = result.message;
                if (const std::optional<Json> saved =
                        recordNamed(listOf(Database::transferCTRL(), "ReceiptList"), "note", request.fields.note.toStdString()))
                    reply["tag"] = saved->value("voucherTag", std::string());
            }
            reply["told"] = told;
            if (!reason.isEmpty()) reply["reason"] = twoText(reason);
            co_return reply;
        }
        QPointer<QWidget> form = forms[slot];
        forms.erase(slot);
        if (!form) co_return Json::object({{"told", false}, {"gone", true}});
        if (auto* editor = qobject_cast<AccBuySellTableState*>(form.data())) {
            const QString tag = editor->controller()->tag;
            const bool told = co_await editor->_save();
            reply["told"] = told;
            reply["tag"] = twoText(tag);
            if (form) reply["number"] = editor->controller()->number;
        } else {
            auto* work = dynamic_cast<UnsavedWork*>(form.data());
            const bool told = co_await work->saveUnsaved();
            reply["told"] = told;
        }
        // What the page said, for the steps' record.
        if (!reply.value("told", false) && GlassToast::current())
            reply["reason"] = twoText(GlassToast::current()->message());
        if (form) {
            if (nav->top() == form) nav->pop();
            delete form.data();
        }
        co_return reply;
    }

    static QCoro::Task<void> stockSettled(InvoiceController* ctrl) {
        QPointer<InvoiceController> held(ctrl);
        while (held && held->pendingStockWrites() > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    }

    // Back on the server with every write sent.
    static QCoro::Task<bool> settle() {
        StorageController& c = StorageService::storageCTRL();
        for (int i = 0; i < 1500; ++i) {
            bool unsaved = false;
            for (const Database::SectionEntry& entry : Database::_sections())
                if (const BooksStore* store = entry.controller().store())
                    unsaved = unsaved || store->hasUnsaved() || store->backend() != c.backend;
            if (c.backend && c.backend->kind() == SliceBackend::Kind::postgres && !c.viewer() &&
                !Database::reloading() && !unsaved && c.backend->unsentCount() == 0 && c.unsent() == 0) {
                co_await StorageService::flush();
                co_return true;
            }
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        }
        co_return false;
    }

    static AccInvoiceHost& host() {
        struct Host final : AccInvoiceHost {
            void requestLeave(Leave) override {}
            void unsavedChanged(bool) override {}
            void titleChanged(const QString&) override {}
            void exportPdf() override {}
        };
        static Host host;
        return host;
    }
};

// The question over a record changed on the other computer: this one keeps
// its own, as a user who just typed it would. Any other dialog is closed.
void twoAnswerDialogs() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<AppDialogWindow*>(top);
        if (!dialog || !dialog->isVisible()) continue;
        if (auto* mine = dialog->findChild<QAbstractButton*>(QStringLiteral("keepMine")))
            mine->click();
        else
            dialog->finish(std::nullopt);
    }
}

// --- The test's side: both computers, the server and the record of steps ---

struct TwoSide {
    QProcess process;
    QByteArray pending;
    std::deque<Json> replies;
    QString home;

    void read() {
        pending += process.readAllStandardOutput();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("R ")) replies.push_back(Json::parse(line.mid(2).toStdString()));
        }
    }
    void send(const Json& command) {
        process.write(QByteArray::fromStdString(command.dump()) + '\n');
        process.waitForBytesWritten(1000);
    }
    std::optional<Json> reply(int limitMs) {
        if (!twoWait(
                [&] {
                    read();
                    return !replies.empty() || process.state() == QProcess::NotRunning;
                },
                limitMs))
            return std::nullopt;
        if (replies.empty()) return std::nullopt;
        Json r = replies.front();
        replies.pop_front();
        return r;
    }
};

} // namespace TwoComputersParts
using namespace TwoComputersParts;

class TwoComputersTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { AppFonts::load(); }

    // One computer: opens the books on the server in its own folder, then
    // answers the commands it reads, one line each, in order.
    void computer() {
        const QString port = qEnvironmentVariable("TOVINEL_TWOSTORE_PORT");
        if (port.isEmpty()) QSKIP("only run by seededInterleavings");
        FixedFolders folders(qEnvironmentVariable("TOVINEL_TWOSTORE_HOME"));
        Folders::install(&folders);
        PgServerAccess access;
        ServerAccess::install(&access);
        SignInBooks::registerAll();
        ConnectionGuard::tcpLimit = std::chrono::milliseconds(300);
        PgConnection::connectLimitMs = 1500;
        PgConnection::statementLimitMs = 5000;
        PgBackend::listenRetryMs = 200;
        PgBackend::heartbeatMs = 1000;
        PgBackend::probeLimitMs = 1000;
        BooksStore::retryDelayMs = 300;
        Database::hooks().wait = [](int ms) -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(std::max(1, ms * kTwoTickMs / 1000)));
        };
        // As the program's start installs them: books that open bring stock
        // back to the saved invoices (a killed editor's rows), and books
        // another computer replaced are opened again.
        Database::hooks().booksOpened = []() -> QCoro::Task<void> { co_await StockRepair::reconcileOpenBooks(); };
        Database::hooks().reloadBooks = []() -> QCoro::Task<void> { co_await AccountService::reloadBooks(); };
        SignInBooks::start();
        PgSettings base;
        base.host = QStringLiteral("127.0.0.1");
        base.port = port.toInt();
        await(StorageService::saveConfig(StorageKind::postgres, base));
        await(StorageService::saveLogin(base, kTwoPhone, QStringLiteral("pw")));
        SignInBooks::storePhone(kTwoPhone);
        await(AccountService::_openPhone(kTwoPhone));
        Database::usersCTRL().setCurrentUser(
            Json::object({{"Tag", "USR_0"}, {"Username", "owner"}, {"IsAdmin", true}, {"IsActive", true}}));
        ConnectionGuard::start();

        TwoComputer computer;
        QTimer answering;
        connect(&answering, &QTimer::timeout, &computer, [] { twoAnswerDialogs(); });
        answering.start(20);
        twoSay(Json::object({{"ready", true}}));

        std::deque<Json> queue;
        bool running = false, quitting = false;
        QEventLoop loop;
        std::function<void()> next;
        next = [&] {
            if (running || queue.empty()) return;
            running = true;
            Json command = queue.front();
            queue.pop_front();
            const bool quit = command.value("op", std::string()) == "quit";
            QCoro::Task<Json> task = computer.run(std::move(command));
            QCoro::connect(std::move(task), &computer, [&, quit](Json reply) {
                twoSay(reply);
                running = false;
                if (quit) {
                    quitting = true;
                    loop.quit();
                } else {
                    QTimer::singleShot(0, &computer, next);
                }
            });
        };
        QByteArray pending;
        QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
        connect(&commands, &QSocketNotifier::activated, &computer, [&] {
            char buffer[4096];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                loop.quit();
                return;
            }
            pending.append(buffer, got);
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                queue.push_back(Json::parse(pending.left(end).toStdString()));
                pending.remove(0, end + 1);
            }
            next();
        });
        loop.exec();
        QVERIFY(quitting);
        answering.stop();
        ConnectionGuard::stop();
        twoWait([] { return false; }, 10 * kTwoTickMs);
        if (auto pg = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend))
            await(pg->close());
        SignInBooks::forget();
        ServerAccess::install(nullptr);
        Folders::install(nullptr);
    }

    void seededInterleavings();
};

namespace TwoComputersParts {

// What a computer was told, in the order the answers came.
struct TwoExpect {
    // The records each kind must hold (true) or must not (false) once
    // settled; a tag both ways in one race is left out.
    std::map<std::string, std::map<std::string, bool>> held;
    // Values an edit that was told done leaves, per record.
    std::map<std::string, std::set<std::string>> edited;
    // The number each told invoice's editor showed after its save.
    std::map<std::string, int> numbers;
    // What the race under way marked, for the two answers of one race.
    std::set<std::string> raceMarks;
};

struct TwoRun {
    PgTestServer& server;
    unsigned seed;
    std::mt19937 random;
    TwoSide sides[2];
    QStringList log;
    TwoExpect expect;
    int slot = 0;
    int names = 0;
    bool serverUp = true;
    QObject context;

    TwoRun(PgTestServer& s, unsigned seedValue) : server(s), seed(seedValue), random(seedValue) { clock.start(); }

    int draw(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    // Prints the steps taken and what went wrong, a line each (a test's
    // own message is cut short); the message names the seed.
    QString failure(const QString& what) const {
        const QString head = QStringLiteral("seed %1 (TOVINEL_TWOSTORE_SEED=%1): ").arg(seed);
        qInfo().noquote() << head + QStringLiteral("steps:");
        for (const QString& step : log) qInfo().noquote() << "  " + step;
        for (const QString& line : what.split(QLatin1Char('\n'))) qInfo().noquote() << head + line;
        return head + what.section(QLatin1Char('\n'), 0, 0);
    }

    bool start(int side) {
        TwoSide& s = sides[side];
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOVINEL_TWOSTORE_PORT"), QString::number(server.port()));
        env.insert(QStringLiteral("TOVINEL_TWOSTORE_HOME"), s.home);
        s.process.setProcessEnvironment(env);
        s.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s.pending.clear();
        s.replies.clear();
        s.process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("TwoComputersTest"), QStringLiteral("computer")});
        const std::optional<Json> ready = s.reply(60000);
        return ready && ready->value("ready", false);
    }
    void kill(int side) {
        sides[side].process.kill();
        sides[side].process.waitForFinished(10000);
    }

    std::optional<Json> ask(int side, Json command) {
        sides[side].send(command);
        return sides[side].reply(60000);
    }

    Json command(const char* op) { return Json::object({{"op", op}, {"slot", ++slot}}); }

    // A command that reads (opens a form, picks a record); `kind` drawn at
    // random when negative.
    Json drawEdit(int kind = -1) {
        Json c;
        const std::string text = "t" + std::to_string(seed) + "-" + std::to_string(++names);
        switch (kind < 0 ? draw(11) : kind) {
        case 0:
        case 1: c = command("newPerson"); break;
        case 2: c = command("editPerson"); break;
        case 3:
        case 4:
            // Half with no stock at first, which a delete needs.
            c = command("newProduct");
            c["opening"] = draw(2) ? 0 : 5 + draw(20);
            break;
        case 5: c = command("editProduct"); break;
        case 6:
        case 7:
            c = command("newInvoice");
            c["mode"] = draw(2) ? "AccSell" : "AccBuy";
            c["product"] = draw(100);
            c["quantity"] = 1 + draw(4);
            break;
        case 8: c = command("newVoucher"); break;
        case 9: c = command(draw(2) ? "deletePerson" : "deleteProduct"); break;
        default:
            c = draw(3) ? command("deleteInvoice") : command("deleteVoucher");
            c["mode"] = draw(2) ? "AccSell" : "AccBuy";
            break;
        }
        c["pick"] = draw(100);
        c["text"] = text;
        return c;
    }

    // Two commands that meet on the same books: the same kind made on both
    // (an «شناسه» or a number for each), the same record edited on both, a
    // record deleted on one while the other's document uses it, or any two.
    std::pair<Json, Json> drawRace() {
        const int kind = draw(7);
        const int pick = draw(100);
        Json a, b;
        switch (kind) {
        case 0:
            a = drawEdit(0);
            b = drawEdit(0);
            break;
        case 1:
            a = drawEdit(3);
            b = drawEdit(3);
            break;
        case 2:
            a = drawEdit(6);
            b = drawEdit(6);
            b["mode"] = a["mode"];
            break;
        case 3:
            a = drawEdit(draw(2) ? 2 : 5);
            b = drawEdit(a["op"] == "editPerson" ? 2 : 5);
            break;
        case 4:
        case 5: {
            a = command(draw(2) ? "deletePerson" : "deleteProduct");
            a["text"] = "t" + std::to_string(seed) + "-" + std::to_string(++names);
            b = a["op"] == "deletePerson" && draw(2) ? drawEdit(8) : drawEdit(6);
            if (a["op"] == "deleteProduct") b["product"] = pick;
            break;
        }
        default:
            a = drawEdit();
            b = drawEdit();
            break;
        }
        a["pick"] = pick;
        if ((kind != 4 && kind != 5) || a["op"] == "deletePerson") b["pick"] = pick;
        return {a, b};
    }

    static const char* kindOf(const std::string& op) {
        if (op.find("Person") != std::string::npos) return "person";
        if (op.find("Product") != std::string::npos) return "product";
        if (op.find("Invoice") != std::string::npos) return "invoice";
        return "voucher";
    }

    // What a told save leaves, given what was asked and what was answered.
    void told(const Json& c, const Json& opened, const Json& saved, bool raced) {
        if (!saved.value("told", false)) return;
        const std::string op = c["op"].get<std::string>();
        const std::string kind = kindOf(op);
        const std::string text = c["text"].get<std::string>();
        std::string tag = opened.value("tag", std::string());
        if (tag.empty()) tag = saved.value("tag", std::string());
        auto mark = [&](const std::string& key, bool present) {
            auto& held = expect.held[kind];
            if (raced && expect.raceMarks.count(key) && held.count(key) && held[key] != present) {
                held.erase(key);
                return;
            }
            if (raced) expect.raceMarks.insert(key);
            held[key] = present;
        };
        if (op == "newPerson" || op == "newProduct") mark("name:" + text, true);
        else if (op == "newInvoice" || op == "newVoucher") {
            if (!tag.empty()) mark(tag, true);
            if (saved.contains("number")) expect.numbers[tag] = saved["number"].get<int>();
        } else if (op == "editPerson" || op == "editProduct") {
            // Kept over a record deleted meanwhile, an edit stores it again,
            // a person under a new tag: whether the tag is held is open.
            expect.held[kind].erase(tag);
            expect.held[kind].erase("name:" + opened.value("name", std::string()));
            auto& values = expect.edited[tag];
            if (!raced || !expect.raceMarks.count(tag)) values.clear();
            expect.raceMarks.insert(tag);
            values.insert(text);
        } else {
            mark(tag, false);
            if (const std::string name = opened.value("name", std::string()); !name.empty()) mark("name:" + name, false);
            expect.edited.erase(tag);
        }
    }

    QElapsedTimer clock;
    QString line(int side, const Json& c, const Json& r) const {
        return QStringLiteral("[%4 ms] %1 %2 -> %3")
            .arg(side ? QStringLiteral("B") : QStringLiteral("A"), QString::fromStdString(c.dump()),
                 QString::fromStdString(r.dump()))
            .arg(clock.elapsed());
    }
};

} // namespace TwoComputersParts
using namespace TwoComputersParts;

// On failure, the steps taken and the seed that repeats them.
#define TWO_VERIFY(condition, what)                                                                                    \
    do {                                                                                                               \
        if (!(condition)) QFAIL(qPrintable(run.failure(what)));                                                        \
    } while (false)

void TwoComputersTest::seededInterleavings() {
    PgTestServer& server = PgTestServer::shared();
    const QString role = PgSettings::pgUserFor(kTwoPhone), db = PgSettings::pgDatabaseFor(kTwoPhone);
    server.execAdmin(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'pw'").arg(role));
    std::vector<unsigned> seeds{2, 3};
    // One seed, or several separated by commas.
    if (qEnvironmentVariableIsSet("TOVINEL_TWOSTORE_SEED")) {
        seeds.clear();
        const QStringList given = qEnvironmentVariable("TOVINEL_TWOSTORE_SEED").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& seed : given) seeds.push_back(seed.trimmed().toUInt());
    }
    const int steps = qEnvironmentVariableIsSet("TOVINEL_TWOSTORE_STEPS")
                          ? qEnvironmentVariableIntValue("TOVINEL_TWOSTORE_STEPS")
                          : 14;
    PgServerAccess access;
    ServerAccess::install(&access);
    for (const unsigned seed : seeds) {
        // Each seed on books of its own: the phone's database made anew.
        server.execAdmin(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(db));
        server.execAdmin(QStringLiteral("postgres"),
                         QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\" ENCODING 'UTF8'").arg(db, role));
        QTemporaryDir homes;
        TwoRun run(server, seed);
        qInfo().noquote() << "seed" << seed;
        for (int side = 0; side < 2; ++side) {
            run.sides[side].home = homes.filePath(side ? QStringLiteral("b") : QStringLiteral("a"));
            QDir().mkpath(run.sides[side].home);
            TWO_VERIFY(run.start(side), QStringLiteral("a computer did not start"));
        }
        const auto askOrFail = [&](int side, const Json& c) -> std::optional<Json> {
            std::optional<Json> r = run.ask(side, c);
            run.log << run.line(side, c, r.value_or(Json("no answer")));
            return r;
        };
        // A person and a product on each computer first, for the documents.
        for (int step = -4; step < steps; ++step) {
            const int what = step < 0 ? 0 : run.draw(10);
            if (what < 5) {
                // One computer alone: reads, then saves.
                const int side = step < 0 ? (step + 4) / 2 : run.draw(2);
                const Json c = step < 0 ? run.drawEdit(step % 2 ? 0 : 3) : run.drawEdit();
                const std::optional<Json> opened = askOrFail(side, c);
                TWO_VERIFY(opened, QStringLiteral("no answer"));
                if (opened->value("none", false)) continue;
                const Json save = Json::object({{"op", "save"}, {"slot", c["slot"]}});
                const std::optional<Json> saved = askOrFail(side, save);
                TWO_VERIFY(saved, QStringLiteral("no answer"));
                run.told(c, *opened, *saved, false);
            } else if (what < 8) {
                // Both read, then both write at once.
                const auto [first, second] = run.drawRace();
                const Json c[2] = {first, second};
                run.expect.raceMarks.clear();
                std::optional<Json> opened[2];
                for (int side = 0; side < 2; ++side) {
                    opened[side] = askOrFail(side, c[side]);
                    TWO_VERIFY(opened[side], QStringLiteral("no answer"));
                }
                for (int side = 0; side < 2; ++side)
                    if (!opened[side]->value("none", false))
                        run.sides[side].send(Json::object({{"op", "save"}, {"slot", c[side]["slot"]}}));
                for (int side = 0; side < 2; ++side) {
                    if (opened[side]->value("none", false)) continue;
                    const std::optional<Json> saved = run.sides[side].reply(60000);
                    run.log << run.line(side, Json::object({{"op", "save"}, {"slot", c[side]["slot"]}, {"raced", true}}),
                                        saved.value_or(Json("no answer")));
                    TWO_VERIFY(saved, QStringLiteral("no answer"));
                    run.told(c[side], *opened[side], *saved, true);
                }
            } else if (what < 9) {
                // One computer killed with an edit open, then started again
                // on the same folder.
                // An invoice's rows move stock while it is edited: half the
                // kills come with one open.
                const int side = run.draw(2);
                const Json c = run.draw(2) ? run.drawEdit(6) : run.drawEdit();
                askOrFail(side, c);
                run.kill(side);
                run.log << QStringLiteral("%1 killed").arg(side ? QStringLiteral("B") : QStringLiteral("A"));
                TWO_VERIFY(run.start(side), QStringLiteral("a computer did not start again"));
            } else if (run.serverUp) {
                // The server stops, at times while a save is on its way: that
                // save is stored, kept for the server or refused.
                const int side = run.draw(2);
                const Json c = run.drawEdit();
                const std::optional<Json> opened = askOrFail(side, c);
                TWO_VERIFY(opened, QStringLiteral("no answer"));
                const bool saving = !opened->value("none", false) && run.draw(2);
                const Json save = Json::object({{"op", "save"}, {"slot", c["slot"]}});
                if (saving) run.sides[side].send(save);
                const bool immediately = run.draw(2);
                immediately ? server.stopImmediately() : server.stop();
                run.serverUp = false;
                run.log << (immediately ? QStringLiteral("server stopped at once") : QStringLiteral("server stopped"));
                if (saving) {
                    const std::optional<Json> saved = run.sides[side].reply(60000);
                    run.log << run.line(side, save, saved.value_or(Json("no answer")));
                    TWO_VERIFY(saved, QStringLiteral("no answer"));
                    run.told(c, *opened, *saved, false);
                }
            } else {
                server.start();
                run.serverUp = true;
                run.log << QStringLiteral("server started");
            }
        }
        if (!run.serverUp) {
            server.start();
            run.log << QStringLiteral("server started");
        }
        for (int side = 0; side < 2; ++side) {
            const std::optional<Json> settled = askOrFail(side, Json::object({{"op", "settle"}}));
            TWO_VERIFY(settled && settled->value("ok", false), QStringLiteral("a computer did not settle"));
        }

        // The books as the server holds them.
        PgSettings base;
        base.host = QStringLiteral("127.0.0.1");
        base.port = server.port();
        std::shared_ptr<PostgresBackend> reader = await(ServerAccess::current()->connect(
            base.forPhone(kTwoPhone, QStringLiteral("pw")), kTwoPhone,
            [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; }, nullptr));
        const Json persons = twoListOf(await(reader->load(QStringLiteral("PersonsDB"))), "PersonsList");
        const Json products = twoListOf(await(reader->load(QStringLiteral("ProductsDB"))), "ProductsList");
        const Json sells = twoListOf(await(reader->load(QStringLiteral("SellDB"))), "AccSellFactorsList");
        const Json buys = twoListOf(await(reader->load(QStringLiteral("BuyDB"))), "AccBuyFactorsList");
        const Json receipts = twoListOf(await(reader->load(QStringLiteral("TransferDB"))), "ReceiptList");
        await(reader->close());

        QStringList faults;
        // Every number once.
        const auto unique = [&](const Json& list, const char* key, const QString& what) {
            std::map<std::string, QStringList> seen;
            for (const Json& record : list)
                seen[JsonFields::anyTextOf(record, key).toStdString()] << JsonFields::anyTextOf(record, "Tag");
            for (const auto& [value, tags] : seen)
                if (tags.size() > 1)
                    faults << QStringLiteral("%1 %2 given %3 times (%4)")
                                  .arg(what, QString::fromStdString(value))
                                  .arg(tags.size())
                                  .arg(tags.join(QStringLiteral(", ")));
        };
        unique(persons, "ID", QStringLiteral("person «شناسه»"));
        unique(products, "ID", QStringLiteral("product «شناسه»"));
        unique(sells, "ID", QStringLiteral("sale invoice number"));
        unique(buys, "ID", QStringLiteral("purchase invoice number"));
        unique(receipts, "ID", QStringLiteral("receipt number"));

        // Every told save in the books, every told delete out of them.
        std::map<std::string, std::set<std::string>> keys;
        std::map<std::string, const Json*> byTag;
        const auto index = [&](const char* kind, const Json& list, const char* tagKey, const char* nameKey) {
            for (const Json& record : list) {
                const std::string tag = JsonFields::anyTextOf(record, tagKey).toStdString();
                keys[kind].insert(tag);
                byTag[tag] = &record;
                if (nameKey) keys[kind].insert("name:" + JsonFields::anyTextOf(record, nameKey).toStdString());
            }
        };
        index("person", persons, "Tag", "Name");
        index("product", products, "Tag", "Name");
        index("invoice", sells, "Tag", nullptr);
        index("invoice", buys, "Tag", nullptr);
        index("voucher", receipts, "voucherTag", nullptr);
        for (const auto& [kind, held] : run.expect.held)
            for (const auto& [key, present] : held)
                if (keys[kind].count(key) != (present ? 1u : 0u))
                    faults << QStringLiteral("%1 %2 was told %3, and the books %4")
                                  .arg(QString::fromStdString(kind), QString::fromStdString(key),
                                       present ? QStringLiteral("saved") : QStringLiteral("deleted"),
                                       keys[kind].count(key) ? QStringLiteral("hold it") : QStringLiteral("do not"));
        for (const auto& [tag, values] : run.expect.edited) {
            const auto found = byTag.find(tag);
            if (found == byTag.end()) continue;
            const std::string family = JsonFields::anyTextOf(*found->second, "Family").toStdString();
            const std::string code = JsonFields::anyTextOf(*found->second, "Code").toStdString();
            if (!values.count(family) && !values.count(code))
                faults << QStringLiteral("%1 lost its told edit").arg(QString::fromStdString(tag));
        }

        // The number an editor showed after its save is the one stored.
        for (const auto& [tag, number] : run.expect.numbers) {
            const auto found = byTag.find(tag);
            if (found != byTag.end() && JsonFields::numberOf(*found->second, "ID", 0) != number)
                faults << QStringLiteral("invoice %1 was shown as number %2 and stored as %3")
                              .arg(QString::fromStdString(tag))
                              .arg(number)
                              .arg(JsonFields::anyTextOf(*found->second, "ID"));
        }

        // No document names a deleted person or product, and the stock is
        // what the saved invoices give.
        std::map<std::string, Decimal> moved;
        std::set<std::string> invoiceTags;
        for (const auto* list : {&sells, &buys})
            for (const Json& invoice : *list) {
                const std::string tag = JsonFields::anyTextOf(invoice, "Tag").toStdString();
                invoiceTags.insert(tag);
                const std::string buyer = JsonFields::anyTextOf(invoice, "BuyerTag").toStdString();
                if (!buyer.empty() && !keys["person"].count(buyer))
                    faults << QStringLiteral("invoice %1 names the deleted person %2")
                                  .arg(QString::fromStdString(tag), QString::fromStdString(buyer));
                const bool sale = list == &sells;
                for (const Json& item : invoice.value("Items", Json::array())) {
                    const std::string product = JsonFields::anyTextOf(item, "ProductTag").toStdString();
                    if (!keys["product"].count(product))
                        faults << QStringLiteral("invoice %1 names the deleted product %2")
                                      .arg(QString::fromStdString(tag), QString::fromStdString(product));
                    const Decimal quantity = Database::quantityDec(JsonView(item)["Quantity"]);
                    moved[product] = sale ? moved[product] - quantity : moved[product] + quantity;
                }
            }
        for (const Json& voucher : receipts) {
            const std::string person = JsonFields::anyTextOf(voucher, "personTag").toStdString();
            if (!person.empty() && !keys["person"].count(person))
                faults << QStringLiteral("receipt %1 names the deleted person %2")
                              .arg(JsonFields::anyTextOf(voucher, "voucherTag"), QString::fromStdString(person));
        }
        for (const Json& product : products) {
            const std::string tag = JsonFields::anyTextOf(product, "Tag").toStdString();
            for (const Json& entry : product.value("Exchange", Json::array())) {
                const std::string invoice = JsonFields::anyTextOf(entry, "invoiceTag").toStdString();
                if (!invoice.empty() && !invoiceTags.count(invoice))
                    faults << QStringLiteral("product %1 moves stock for the unsaved invoice %2")
                                  .arg(QString::fromStdString(tag), QString::fromStdString(invoice));
            }
            if (!Database::productTracksStock(product)) continue;
            const Decimal base = Database::productBase(product);
            const Decimal stock = Database::quantityDec(JsonView(product)["Stock"]);
            if (stock != base + moved[tag])
                faults << QStringLiteral("product %1 holds %2 in stock, its invoices give %3")
                              .arg(QString::fromStdString(tag), QString::fromStdString(stock.toString()),
                                   QString::fromStdString((base + moved[tag]).toString()));
        }
        TWO_VERIFY(faults.isEmpty(), faults.join(QLatin1Char('\n')));
        if (qEnvironmentVariableIsSet("TOVINEL_TWOSTORE_LOG")) run.failure(QStringLiteral("passed"));

        for (int side = 0; side < 2; ++side) {
            run.ask(side, Json::object({{"op", "quit"}}));
            QVERIFY(run.sides[side].process.waitForFinished(60000));
        }
    }
    ServerAccess::install(nullptr);
}

QTEST_MAIN(TwoComputersTest)
#include "TwoComputersTest.moc"
