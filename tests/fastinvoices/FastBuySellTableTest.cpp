// The fast invoice editor through its real widgets over books in a temporary
// folder: saving per mode and its refusals, the number given back on close,
// keys and leaving, header, counterparty, rows, totals and the conversion of
// a pre-invoice.
#include "accounting/AccEditorPages.h"
#include "accounting/ui/AccBuySellFactorsList.h"
#include "accounting/ui/ShortcutHelpCells.h"
#include "auth/UserService.h"
#include "core/AmountText.h"
#include "core/BusinessLogo.h"
#include "core/InvoiceModes.h"
#include "core/MainController.h"
#include "fastinvoices/FastInvoices.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "invoice/MoneyUnits.h"
#include "invoice/ui/FactorDialogs.h"
#include "invoice/ui/RowCells.h"
#include "invoice/ui/SearchableInvoiceFields.h"
#include "storage/ServerBackends.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/IRTimePicker.h"
#include "widgets/LoopingWheel.h"
#include "widgets/JalaliDateField.h"
#include "widgets/SaveActionButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QStyleHints>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace AccEditor;

class FastBuySellTableTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { startBooks(); }
    void cleanup() { stopBooks(); }

    void savesPerModeUnderItsKeyThroughCtrlS();
    void readOnlyBooksRefuseTheSave();
    void aNumberTakenElsewhereMovesOnTheFirstSaveOnly();
    void aCleanNewEditorGivesItsNumberBack();
    void leavingAsksTheHost();
    void ctrlTOpensTheVoucherDialogOnlyWhereMoneyIsTaken();
    void helpRowsPerMode();
    void invoiceDateAndTime();
    void timePickerStartsAtTheClock();
    void escapeTakesBackTheTimeTheWheelsTurnedTo();
    void typedCounterpartyFollowsTheTitle();
    void pickedPersonReplacesPhoneAndAddress();
    void unitOptionsPerModeAndProduct();
    void aPickedProductShowsItsPriceInTheRow();
    void quantityStepsAndTabOrder();
    void rowMenuRemovesExactlyItsRow();
    void aRowAddedWhileAPercentIsTypedKeepsIt();
    void totalsLinesAndWidths();
    void cashVoucherStaysInTheRecord();
    void conversionProblemsAndRight();
    void conversionPushesTheAccountingWorkspace();
    void logoOnlyFromTheProgramsOwnFolder();

  private:
    PersonsPages books;
    HostDouble host;

    void startBooks() {
        books.start();
        QApplication::setActiveWindow(books.window);
        QVERIFY(QTest::qWaitForWindowActive(books.window));
        setProducts(Json::array({good("P1", "پیچ"), good("P2", "مهره")}));
        // Nobody signs in: every key is allowed.
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
        host = HostDouble();
    }
    void stopBooks() {
        while (books.nav->canPop()) books.nav->pop();
        for (auto* editor : books.window->findChildren<FastBuySellTableState*>())
            delete editor;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settleClosings();
        UserService::resetForTests();
        books.stop();
    }
    FastBuySellTableState* open(const char* mode, std::optional<Json> record = std::nullopt, const char* tab = "TAB_1") {
        FastBuySellTable in;
        in.mode = QString::fromLatin1(mode);
        in.isEdit = record.has_value();
        in.data = std::make_shared<Json>(record.value_or(Json::object({{"Tag", tab}})));
        auto* editor = new FastBuySellTableState(in, &host);
        books.nav->push(editor);
        await(editor->whenOpen());
        QCoreApplication::processEvents();
        return editor;
    }
    static void close(FastBuySellTableState* editor) {
        delete editor;
        settleClosings();
    }
    static const Json& listOf(const char* mode) {
        return FastInvoices::sectionOf(QString::fromLatin1(mode))->get(FastInvoices::listKeyOf(QString::fromLatin1(mode)));
    }
    // A free-text row: goods, quantity and price typed.
    static void typeRow(FastBuySellTableState* editor, int index, const QString& goods, const QString& quantity,
                        const QString& price) {
        while (editor->rowCount() <= index) {
            editor->_addItem();
            QCoreApplication::processEvents();
        }
        FastEditorRow* row = editor->rowView(index);
        row->goods->setFocus();
        typeText(row->goods, goods);
        retype(editor->rowView(index)->quantity, quantity);
        retype(editor->rowView(index)->price, price);
    }
    static std::optional<bool> ctrlS(FastBuySellTableState* editor, QWidget* on) {
        auto answered = qCoro(editor, &FastBuySellTableState::saveAnswered, std::chrono::seconds(30));
        QTest::keyClick(on, Qt::Key_S, Qt::ControlModifier);
        return await(std::move(answered));
    }
    QStringList dialogTexts() const {
        QStringList texts;
        if (AppDialogWindow* dialog = books.dialog())
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->isVisibleTo(dialog)) texts << label->text();
        return texts;
    }
    void closeDialog() {
        if (AppDialogWindow* dialog = books.dialog()) dialog->finish(std::nullopt);
        QCoreApplication::processEvents();
    }
};

void FastBuySellTableTest::savesPerModeUnderItsKeyThroughCtrlS() {
    for (const char* mode : {"Sell", "Buy", "PreSell", "PreBuy"}) {
        const QString name = QString::fromLatin1(mode);
        FastBuySellTableState* editor = open(mode);
        InvoiceController* c = editor->controller();
        QCOMPARE(editor->controllerTag, QStringLiteral("TAB_1"));
        QVERIFY(c->tag != QLatin1String("TAB_1")); // the reservation's own tag
        // Clean: Ctrl+S does nothing.
        bool answered = false;
        connect(editor, &FastBuySellTableState::saveAnswered, this, [&answered] { answered = true; });
        QTest::keyClick(editor->addButton(), Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QVERIFY(!answered);

        c->addItem();
        c->items[0].product = QStringLiteral("چیزی");
        c->items[0].quantity = 2;
        c->items[0].price = 10;
        c->recalculate(0);
        QVERIFY(c->dirty());
        QCOMPARE(ctrlS(editor, editor->addButton()), std::optional<bool>(true));
        QVERIFY(!c->dirty());
        QVERIFY(!editor->saveButton()->isDirty());
        QCOMPARE(host.unsaved.back(), false);
        QCOMPARE(int(listOf(mode).size()), 1);
        QCOMPARE(JsonFields::anyTextOf(listOf(mode)[0], "Tag"), c->tag);
        QCOMPARE(JsonFields::anyTextOf(listOf(mode)[0], "ID"), QStringLiteral("1"));
        // A second save replaces the record.
        c->items[0].quantity = 3;
        c->markDirty();
        QCOMPARE(await(editor->_save()), true);
        QCOMPARE(int(listOf(mode).size()), 1);
        QCOMPARE(listOf(mode)[0]["Items"][0]["Quantity"].get<double>(), 3.0);
        close(editor);
        Q_UNUSED(name);
    }
    QCOMPARE(int(saved("AccSellFactorsList").size()), 0);
}

void FastBuySellTableTest::readOnlyBooksRefuseTheSave() {
    books.useServer();
    FastBuySellTableState* editor = open("Sell");
    InvoiceController* c = editor->controller();
    typeRow(editor, 0, QStringLiteral("پیچ"), QStringLiteral("2"), QStringLiteral("100"));
    auto* backend = dynamic_cast<PostgresBackend*>(Database::sellCTRL().store()->backend().get());
    QVERIFY(backend);
    backend->setReadOnly(true);
    BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    QVERIFY(!await(editor->_save()));
    QVERIFY(c->dirty());
    QVERIFY(editor->saveButton()->isDirty());
    QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("فاکتور ذخیره نشد"));
    QCOMPARE(int(listOf("Sell").size()), 0);
    BooksStore::onReadOnlyWrite = nullptr;
}

void FastBuySellTableTest::aNumberTakenElsewhereMovesOnTheFirstSaveOnly() {
    books.useServer();
    FastBuySellTableState* editor = open("Buy");
    InvoiceController* c = editor->controller();
    QCOMPARE(c->number, 1);
    typeRow(editor, 0, QStringLiteral("پیچ"), QStringLiteral("1"), QStringLiteral("10"));
    books.server->claims[PersonsPages::kPhone]["FastBuyInvoices"][1] = QStringLiteral("FBF_OTHER");
    QVERIFY(await(editor->_save()));
    QCOMPARE(c->number, 2);
    QCOMPARE(listOf("Buy")[0]["ID"].get<int>(), 2);
    QCOMPARE(PersonsPages::toastCaption(), InvoiceController::numberMovedTexts(2, 1, true).first);
    QCOMPARE(PersonsPages::toastText(), InvoiceController::numberMovedTexts(2, 1, true).second);
    // A saved invoice is never renumbered: the next save claims nothing.
    books.server->claims[PersonsPages::kPhone]["FastBuyInvoices"][2] = QStringLiteral("FBF_OTHER_2");
    if (GlassToast* toast = GlassToast::current()) delete toast;
    retype(editor->rowView(0)->quantity, QStringLiteral("3"));
    QVERIFY(await(editor->_save()));
    QCOMPARE(c->number, 2);
    QCOMPARE(int(listOf("Buy").size()), 1);
    QCOMPARE(listOf("Buy")[0]["ID"].get<int>(), 2);
    QVERIFY(!GlassToast::current());
    close(editor);
}

void FastBuySellTableTest::aCleanNewEditorGivesItsNumberBack() {
    FastBuySellTableState* first = open("PreSell");
    const int number = first->controller()->number;
    close(first);
    FastBuySellTableState* second = open("PreSell", std::nullopt, "TAB_2");
    QCOMPARE(second->controller()->number, number);
    second->controller()->markDirty();
    close(second);
    FastBuySellTableState* third = open("PreSell", std::nullopt, "TAB_3");
    QCOMPARE(third->controller()->number, number + 1);
    close(third);

    // An editor gone before its invoice opened gives back the number it took.
    FastBuySellTable in;
    in.mode = QStringLiteral("PreSell");
    in.data = std::make_shared<Json>(Json::object({{"Tag", "TAB_4"}}));
    auto* opening = new FastBuySellTableState(in, &host);
    QVERIFY(!opening->isOpen());
    delete opening;
    settleClosings();
    QVERIFY(!ControllerRegistry::findTagged<InvoiceController>(QStringLiteral("TAB_4")));
    FastBuySellTableState* fifth = open("PreSell", std::nullopt, "TAB_5");
    QCOMPARE(fifth->controller()->number, number + 1); // 2 again: TAB_4 gave it back
    close(fifth);
}

void FastBuySellTableTest::leavingAsksTheHost() {
    FastBuySellTableState* editor = open("Sell");
    // Clean: Escape asks the host to leave and closes nothing itself.
    QTest::keyClick(editor->addButton(), Qt::Key_Escape);
    QCOMPARE(host.leaves.size(), std::size_t(1));
    QCOMPARE(host.leaves[0], AccInvoiceHost::Leave::clean);
    QVERIFY(books.nav->top() == editor);

    // Dirty, with rows in two money units: "بله" keeps the editor.
    editor->controller()->addItem().currency = QStringLiteral("IRT");
    editor->controller()->addItem().currency = QStringLiteral("USD");
    editor->controller()->markDirty();
    QCoro::Task<void> leaving = editor->_handleBack();
    QCoreApplication::processEvents();
    QVERIFY(dialogTexts().contains(FastBuySellTableState::leaveQuestion()));
    auto* yes = books.window->findChild<QPushButton*>(QStringLiteral("leaveYes"));
    QVERIFY(yes);
    QTest::mouseClick(yes, Qt::LeftButton);
    await(std::move(leaving));
    QCOMPARE(host.leaves.size(), std::size_t(1));
    QCOMPARE(PersonsPages::toastCaption(), mixedMoneyUnitCaption());
    QVERIFY(editor->controller()->dirty());
    QCOMPARE(int(listOf("Sell").size()), 0);

    // "خیر" leaves without saving.
    QCoro::Task<void> again = editor->_handleBack();
    QCoreApplication::processEvents();
    auto* no = books.window->findChild<QPushButton*>(QStringLiteral("leaveNo"));
    QVERIFY(no);
    QTest::mouseClick(no, Qt::LeftButton);
    await(std::move(again));
    QCOMPARE(host.leaves.back(), AccInvoiceHost::Leave::discarded);
    QCOMPARE(int(listOf("Sell").size()), 0);

    QTest::keyClick(editor->addButton(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(host.pdfs, 1);
}

void FastBuySellTableTest::ctrlTOpensTheVoucherDialogOnlyWhereMoneyIsTaken() {
    const struct {
        const char* mode;
        bool opens;
        const char* button;
    } cases[] = {{"PreBuy", false, "+ نحوه پرداخت"}, {"PreSell", false, "+ نحوه دریافت"}, {"Buy", true, "+ نحوه پرداخت (Ctrl+T)"}};
    for (const auto& k : cases) {
        FastBuySellTableState* editor = open(k.mode);
        QCOMPARE(editor->voucherButton()->text(), QString::fromUtf8(k.button));
        QCOMPARE(editor->voucherButton()->isEnabled(), k.opens);
        QCOMPARE(editor->phoneTakesMoney(), k.opens);
        if (!k.opens) QCOMPARE(editor->voucherButton()->toolTip(), QStringLiteral("پیش‌فاکتور مبلغی دریافت یا پرداخت نمی‌کند"));
        // Nor does it look like it would: no stroke of it in the accent.
        const QImage shot = editor->voucherButton()->grab().toImage();
        const QColor accent = QColor::fromRgba(Database::modeFactorColor(QString::fromLatin1(k.mode)));
        bool inAccent = false;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor seen = shot.pixelColor(x, y);
                inAccent = inAccent || (std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green()) +
                                            std::abs(seen.blue() - accent.blue()) <
                                        24);
            }
        QCOMPARE(inAccent, k.opens);
        QTest::keyClick(editor->addButton(), Qt::Key_T, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(books.dialog() != nullptr && books.dialog()->isVisible(), k.opens);
        closeDialog();
        close(editor);
    }
}

void FastBuySellTableTest::helpRowsPerMode() {
    for (const char* mode : {"Sell", "PreBuy"}) {
        FastBuySellTableState* editor = open(mode);
        QCoro::Task<void> help = FastBuySellTable::showShortcutsHelp(editor, QString::fromLatin1(mode));
        QCoreApplication::processEvents();
        QVERIFY(books.dialog());
        QStringList chips, descs;
        for (auto* chip : books.dialog()->findChildren<_ShortcutChip*>()) chips << chip->text();
        for (auto* desc : books.dialog()->findChildren<_ShortcutDesc*>()) descs << desc->text();
        const auto rows = FastInvoices::shortcutRows(QString::fromLatin1(mode));
        QCOMPARE(chips.size(), int(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(chips[int(i)], rows[i].first);
            QCOMPARE(descs[int(i)], rows[i].second);
        }
        QCOMPARE(chips.contains(QStringLiteral("Ctrl+T")), QLatin1String(mode) == QLatin1String("Sell"));
        closeDialog();
        await(std::move(help));
        close(editor);
    }
}

void FastBuySellTableTest::invoiceDateAndTime() {
    FastBuySellTableState* editor = open("Sell");
    Json& data = *editor->inputs().data;
    // 1404/03/10 14:25:36.789
    const QDateTime start(Jalali::toGregorian(JalaliDate{1404, 3, 10}), QTime(14, 25, 36, 789));
    data["CreateDate"] = start.toMSecsSinceEpoch();
    const struct {
        const char* text;
        bool taken;
        JalaliDate date;
    } cases[] = {
        {"1404/07/31", false, {}}, // Mehr has 30 days
        {"1404/13/01", false, {}},
        {"garbage", false, {}},
        {"۱۴۰۴/۰۶/۳۱", true, {1404, 6, 31}},
        {"1403-12-30", true, {1403, 12, 30}}, // a leap year's last day
    };
    for (const auto& k : cases) {
        const qint64 before = data["CreateDate"].get<qint64>();
        editor->controller()->markClean();
        editor->_setInvoiceDate(QString::fromUtf8(k.text));
        const qint64 after = data["CreateDate"].get<qint64>();
        QCOMPARE(after != before, k.taken);
        QCOMPARE(editor->controller()->dirty(), k.taken);
        if (!k.taken) continue;
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(after);
        QCOMPARE(Jalali::fromGregorian(moment.date()), k.date);
        QCOMPARE(moment.time(), QTime(14, 25, 36, 0));
    }
    const QDate day = QDateTime::fromMSecsSinceEpoch(data["CreateDate"].get<qint64>()).date();
    editor->_setInvoiceTime(8, 5, 9);
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(data["CreateDate"].get<qint64>());
    QCOMPARE(moment.date(), day);
    QCOMPARE(moment.time(), QTime(8, 5, 9, 0));
    QCOMPARE(editor->timeText(), QStringLiteral("08:05:09"));
    QCOMPARE(editor->dateField()->objectName(), QStringLiteral("invoice-date"));
    close(editor);
}

void FastBuySellTableTest::timePickerStartsAtTheClock() {
    FastBuySellTableState* editor = open("PreBuy");
    Json& data = *editor->inputs().data;
    const QDate day = Jalali::toGregorian(JalaliDate{1404, 3, 10});
    data["CreateDate"] = QDateTime(day, QTime(14, 25, 36, 789)).toMSecsSinceEpoch();
    QCoro::Task<void> picking = editor->_pickTime();
    QCoreApplication::processEvents();
    auto* picker = books.dialog()->findChild<IRTimePicker*>();
    QVERIFY(picker);
    // The books' clock stands at 10:00:00; the invoice's own time is not used.
    QCOMPARE(picker->time().hour, 10);
    QCOMPARE(picker->time().minute, 0);
    // The minute wheel stands on the next row, as a turn by hand leaves it.
    picker->minuteWheel()->setCurrentIndex(1);
    emit picker->minuteWheel()->currentIndexChanged(1);
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(data["CreateDate"].get<qint64>());
    QCOMPARE(moment.date(), day);
    QCOMPARE(moment.time(), QTime(10, 1, 0, 0));
    QVERIFY(editor->controller()->dirty());
    closeDialog();
    await(std::move(picking));
    close(editor);
}

void FastBuySellTableTest::escapeTakesBackTheTimeTheWheelsTurnedTo() {
    const QDate day = Jalali::toGregorian(JalaliDate{1404, 3, 10});
    const qint64 stored = QDateTime(day, QTime(14, 25, 36, 0)).toMSecsSinceEpoch();
    const struct {
        const char* name;
        bool unsavedBefore;
        bool escape; // else a click beside the dialog
        bool kept;
    } cases[] = {
        {"Escape on a saved invoice", false, true, false},
        {"Escape on an unsaved invoice", true, true, false},
        {"a click beside the dialog", false, false, true},
    };
    for (const auto& c : cases) {
        FastBuySellTableState* editor = open("PreBuy");
        Json& data = *editor->inputs().data;
        data["CreateDate"] = stored;
        if (c.unsavedBefore) editor->controller()->markDirty();
        else editor->controller()->markClean();
        QCoro::Task<void> picking = editor->_pickTime();
        QCoreApplication::processEvents();
        AppDialogWindow* dialog = books.dialog();
        QVERIFY2(dialog, c.name);
        auto* picker = dialog->findChild<IRTimePicker*>();
        picker->minuteWheel()->setCurrentIndex(1);
        emit picker->minuteWheel()->currentIndexChanged(1);
        QCOMPARE(editor->timeText(), QStringLiteral("10:01:00"));
        if (c.escape) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused && focused->window() == dialog ? focused : dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
        }
        await(std::move(picking)); // the dialog closed
        QCOMPARE(editor->timeText(), c.kept ? QStringLiteral("10:01:00") : QStringLiteral("14:25:36"));
        QCOMPARE(data["CreateDate"].get<qint64>() == stored, !c.kept);
        QCOMPARE(editor->controller()->dirty(), c.kept || c.unsavedBefore);
        close(editor);
    }
}

void FastBuySellTableTest::typedCounterpartyFollowsTheTitle() {
    FastBuySellTableState* editor = open("Sell");
    QVERIFY(editor->nameField());
    QVERIFY(!editor->personField());
    QCoreApplication::processEvents();
    QVERIFY(editor->nameField()->hasFocus());
    typeText(editor->nameField(), QStringLiteral("رضا"));
    QCOMPARE(host.titles, (QStringList{QStringLiteral("ر"), QStringLiteral("رض"), QStringLiteral("رضا")}));
    QVERIFY(editor->controller()->dirty());
    QVERIFY(await(editor->_save()));
    QCOMPARE(JsonFields::anyTextOf(listOf("Sell")[0], "BuyerName"), QStringLiteral("رضا"));
    QCOMPARE(JsonFields::anyTextOf(listOf("Sell")[0], "BuyerTag"), QString());
    QVERIFY(!editor->referenceField()); // the sell side has no reference
    close(editor);
    FastBuySellTableState* buy = open("Buy");
    QVERIFY(buy->referenceField());
    close(buy);
}

void FastBuySellTableTest::pickedPersonReplacesPhoneAndAddress() {
    Json one = PersonsPages::person("PER1", 1, "علی", "رضایی");
    one["Phones"] = Json::array({"021-555"});
    one["Addresses"] = Json::array({"تهران"});
    Json two = PersonsPages::person("PER2", 2, "مینا");
    two["Addresses"] = Json::array({"شیراز", " اصفهان ", "شیراز"});
    books.setPersons(Json::array({one, two}));
    FastBuySellTableState* editor = open("PreSell");
    QVERIFY(editor->personField());
    editor->phoneField()->setText(QStringLiteral("0912"));
    editor->_onBuyerSelected(PersonsPages::byTag("PER1"));
    QCOMPARE(editor->phoneField()->text(), QStringLiteral("021-555"));
    QCOMPARE(editor->controller()->buyerPhoneText, QStringLiteral("021-555"));
    QCOMPARE(host.titles.last(), QStringLiteral("علی رضایی"));
    auto chipsOf = [](QWidget* w) { return static_cast<ContactChoiceChips*>(w)->chips().size(); };
    QCOMPARE(chipsOf(editor->addressChips()), 0); // one address: no chips
    QCOMPARE(chipsOf(editor->phoneChips()), 0);

    editor->phoneField()->setText(QStringLiteral("typed"));
    editor->_onBuyerSelected(PersonsPages::byTag("PER2"));
    QCOMPARE(editor->phoneField()->text(), QString()); // no phones clears the typed one
    QCOMPARE(editor->addressField()->text(), QStringLiteral("شیراز"));
    QCOMPARE(chipsOf(editor->addressChips()), 2);
    QCOMPARE(editor->_linkedBuyer().value_or(Json())["Tag"], Json("PER2"));
    close(editor);
}

void FastBuySellTableTest::unitOptionsPerModeAndProduct() {
    Json service = good("S1", "نصب");
    service["Type"] = "service";
    service["Unit"] = "";
    setProducts(Json::array({good("P1", "پیچ"), service}));
    FastBuySellTableState* sell = open("Sell");
    sell->_addItem();
    QCoreApplication::processEvents();
    const auto fixed = sell->unitOptions(0);
    QCOMPARE(int(fixed.size()), 8);
    QCOMPARE(fixed.front().first, QStringLiteral("عدد"));
    QCOMPARE(fixed.back().second, FastInvoices::fixedUnits().last());
    close(sell);

    FastBuySellTableState* pre = open("PreBuy");
    InvoiceController* c = pre->controller();
    c->addItem();
    c->addItem().productTag = QStringLiteral("P1");
    c->addItem().productTag = QStringLiteral("S1");
    const auto none = pre->unitOptions(0);
    QVERIFY(none.size() > 2); // every unit of the table
    const auto pcs = pre->unitOptions(1);
    QCOMPARE(int(pcs.size()), 1);
    QCOMPARE(pcs[0].first, QStringLiteral("PCS"));
    const auto noUnit = pre->unitOptions(2);
    QCOMPARE(int(noUnit.size()), 1);
    QCOMPARE(noUnit[0].first, QStringLiteral("NOUNIT"));
    // A product picked in the row narrows its unit choice at once.
    pre->_addItem();
    QCoreApplication::processEvents();
    auto* cell = qobject_cast<ProductSearchCell*>(pre->rowView(3)->product);
    QVERIFY(cell);
    QVERIFY(qobject_cast<UnitCell*>(pre->rowView(3)->unit)->combo()->count() > 2);
    await(cell->pick(product("P1")));
    QCoreApplication::processEvents();
    QCOMPARE(c->items[3].productTag, QStringLiteral("P1"));
    QCOMPARE(qobject_cast<UnitCell*>(pre->rowView(3)->unit)->combo()->count(), 1);
    close(pre);
}

void FastBuySellTableTest::aPickedProductShowsItsPriceInTheRow() {
    Json priced = good("P3", "میز");
    const auto price = [](double amount) {
        return Json::array({Json::object({{"Name", "عادی"}, {"Amount", amount}, {"Currency", "IRT"}, {"IsDefault", true}})});
    };
    priced["SalePrices"] = price(80000);
    priced["PurchasePrices"] = price(60000);
    setProducts(Json::array({priced}));
    const struct {
        const char* mode;
        double price;
    } cases[] = {{"PreSell", 80000}, {"PreBuy", 60000}};
    for (const auto& c : cases) {
        FastBuySellTableState* editor = open(c.mode);
        editor->_addItem();
        QCoreApplication::processEvents();
        auto* cell = qobject_cast<ProductSearchCell*>(editor->rowView(0)->product);
        QVERIFY(cell);
        await(cell->pick(product("P3")));
        QCoreApplication::processEvents();
        retype(editor->rowView(0)->quantity, QStringLiteral("5"));
        QCoreApplication::processEvents();
        const InvoiceItem& row = editor->controller()->items[0];
        QCOMPARE(row.price, c.price);
        // The cell shows the price the row's total is reckoned from.
        auto* field = qobject_cast<QLineEdit*>(editor->rowView(0)->price);
        QVERIFY(field);
        QCOMPARE(field->text(), AmountText::formatNumber(c.price));
        QCOMPARE(editor->rowView(0)->total->text(), AmountText::formatShown(5 * c.price));
        close(editor);
    }
}

void FastBuySellTableTest::quantityStepsAndTabOrder() {
    FastBuySellTableState* editor = open("Sell");
    typeRow(editor, 0, QStringLiteral("پیچ"), QStringLiteral("2"), QStringLiteral("10"));
    InvoiceController* c = editor->controller();
    FastEditorRow* row = editor->rowView(0);
    // Amount rules: digits made ASCII, thousands grouped, letters refused.
    retype(row->price, QStringLiteral("۱۲۳۴a"));
    QCOMPARE(row->price->text(), QStringLiteral("1,234"));
    QCOMPARE(c->items[0].price, 1234.0);
    QTest::mouseClick(row->plus, Qt::LeftButton);
    QCOMPARE(c->items[0].quantity, 3.0);
    QCOMPARE(row->quantity->text(), QStringLiteral("3"));
    retype(row->quantity, QStringLiteral("0.5"));
    QTest::mouseClick(row->minus, Qt::LeftButton);
    QCOMPARE(c->items[0].quantity, 0.0);
    QTest::mouseClick(row->minus, Qt::LeftButton);
    QCOMPARE(c->items[0].quantity, 0.0);
    QCOMPARE(row->quantity->text(), QStringLiteral("0"));
    QTest::mouseClick(row->quantity, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(row->quantity->selectedText(), QStringLiteral("0"));
    QCOMPARE(c->items[0].product, QStringLiteral("پیچ"));

    // Right to left through a row, then from the last percent to the add button.
    QVERIFY(row->plus->x() > row->quantity->x() && row->quantity->x() > row->minus->x());
    row->goods->setFocus();
    QList<QWidget*> order;
    for (int i = 0; i < 8; ++i) {
        order << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order[0], static_cast<QWidget*>(row->goods));
    QCOMPARE(order[1], static_cast<QWidget*>(row->plus));
    QCOMPARE(order[2], static_cast<QWidget*>(row->quantity));
    QVERIFY(row->unit->isAncestorOf(order[4]) || order[4] == row->unit);
    QCOMPARE(order[5], static_cast<QWidget*>(row->price));
    QVERIFY(row->discount->isAncestorOf(order[6]));
    QVERIFY(row->discount->isAncestorOf(order[7]));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor->addButton()));
    close(editor);
}

void FastBuySellTableTest::aRowAddedWhileAPercentIsTypedKeepsIt() {
    FastBuySellTableState* editor = open("Sell");
    typeRow(editor, 0, QStringLiteral("پیچ"), QStringLiteral("2"), QStringLiteral("10"));
    InvoiceController* c = editor->controller();
    // The only row: adding one moves the rows the old cells point into, and
    // the focus leaves the percent only as its cell goes.
    QCOMPARE(int(c->items.size()), 1);
    auto cellOf = [editor](int index) {
        QWidget* discount = editor->rowView(index)->discount;
        auto* cell = qobject_cast<DiscountCell*>(discount);
        return cell ? cell : discount->findChild<DiscountCell*>();
    };
    QLineEdit* percent = cellOf(0)->percentField();
    percent->setFocus();
    QTest::keyClicks(percent, QStringLiteral("150"));
    QCOMPARE(c->items[0].discountPercent, 100.0);
    QTest::keyClick(percent, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(editor->rowCount(), 2);
    QCOMPARE(c->items[0].discountPercent, 100.0);
    QCOMPARE(cellOf(0)->percentField()->text(), QStringLiteral("100"));
    close(editor);
}

void FastBuySellTableTest::rowMenuRemovesExactlyItsRow() {
    FastBuySellTableState* editor = open("Buy");
    for (int i = 0; i < 3; ++i)
        typeRow(editor, i, QStringLiteral("کالا%1").arg(i), QStringLiteral("1"), QStringLiteral("5"));
    editor->controller()->markClean();
    QMenu* menu = editor->_showContextMenu(QPoint(10, 10), 1);
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("حذف"));
    menu->actions()[0]->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(editor->rowCount(), 2);
    QCOMPARE(editor->controller()->items[0].product, QStringLiteral("کالا0"));
    QCOMPARE(editor->controller()->items[1].product, QStringLiteral("کالا2"));
    QVERIFY(editor->controller()->dirty());
    // A press held on the row, with either button, opens the same menu.
    const int hold = QApplication::styleHints()->mousePressAndHoldInterval();
    QApplication::styleHints()->setMousePressAndHoldInterval(0);
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        FastEditorRow* row = editor->rowView(1);
        QTest::mousePress(row, button, {}, QPoint(row->width() / 2, 1));
        QCoreApplication::processEvents();
        QMenu* held = nullptr;
        for (QMenu* open : editor->findChildren<QMenu*>(QStringLiteral("rowMenu")))
            if (open->isVisible()) held = open;
        QVERIFY(held);
        QTest::mouseRelease(row, button, {}, QPoint(row->width() / 2, 1));
        held->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Also on a cell of the row.
    QTest::mousePress(editor->rowView(1)->price, Qt::LeftButton);
    QCoreApplication::processEvents();
    QMenu* onCell = nullptr;
    for (QMenu* open : editor->findChildren<QMenu*>(QStringLiteral("rowMenu")))
        if (open->isVisible()) onCell = open;
    QVERIFY(onCell);
    QTest::mouseRelease(editor->rowView(1)->price, Qt::LeftButton);
    onCell->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::styleHints()->setMousePressAndHoldInterval(hold);
    QCOMPARE(editor->rowCount(), 2);
    // Dismissed: nothing changes.
    QMenu* other = editor->_showContextMenu(QPoint(10, 10), 0);
    other->close();
    QCoreApplication::processEvents();
    QCOMPARE(editor->rowCount(), 2);
    close(editor);
}

void FastBuySellTableTest::totalsLinesAndWidths() {
    FastBuySellTableState* editor = open("Sell");
    typeRow(editor, 0, QStringLiteral("پیچ"), QStringLiteral("2"), QStringLiteral("1000"));
    auto labels = [editor] {
        QStringList out;
        for (int i = 0; i < editor->totalsGrid()->rowCount(); ++i)
            if (QLayoutItem* item = editor->totalsGrid()->itemAtPosition(i, 0)) {
                if (auto* button = qobject_cast<QAbstractButton*>(item->widget())) out << button->text();
                else if (auto* label = qobject_cast<QLabel*>(item->widget())) out << label->text();
            }
        return out;
    };
    QCOMPARE(labels().size(), 6);
    editor->controller()->lastTimeDiscount = 100;
    editor->controller()->markDirty();
    editor->controller()->recalculate(0);
    QCoreApplication::processEvents();
    QCOMPARE(labels().size(), 7);
    QCOMPARE(labels()[1], QStringLiteral("تخفیف کالاها"));
    for (const auto& [width, flex] : {std::pair{1100, 3}, std::pair{1099, 5}}) {
        books.window->resize(width, 800);
        QCoreApplication::processEvents();
        QCOMPARE(editor->_totalsFlex(), flex);
    }
    close(editor);
}

void FastBuySellTableTest::cashVoucherStaysInTheRecord() {
    const Json receipts = Database::transferCTRL().get(QStringLiteral("ReceiptList"));
    const Json banks = Database::bankCTRL().get(QStringLiteral("BanksList"));
    const Json boxes = Database::sandoghCTRL().get(QStringLiteral("SandoghList"));
    FastBuySellTableState* editor = open("Sell");
    typeRow(editor, 0, QStringLiteral("پیچ"), QStringLiteral("2"), QStringLiteral("1000"));
    QCoro::Task<void> voucher = editor->_showVoucherDialog();
    QCoreApplication::processEvents();
    auto* dialog = books.dialog()->findChild<FactorVoucherDialog*>();
    QVERIFY(dialog);
    dialog->setType(QStringLiteral("Cash"));
    typeText(dialog->priceField(), QStringLiteral("500"));
    dialog->submit();
    await(std::move(voucher));
    QCOMPARE(int(editor->controller()->vouchers.size()), 1);
    QVERIFY(await(editor->_save()));
    const Json& stored = listOf("Sell")[0]["Vouchers"];
    QCOMPARE(int(stored.size()), 1);
    for (const char* key : {"voucherTag", "note", "personName", "personTag", "moneyUnit"})
        QCOMPARE(JsonFields::anyTextOf(stored[0], key), QString());
    QCOMPARE(JsonFields::anyTextOf(stored[0], "voucherType"), QStringLiteral("Cash"));
    QCOMPARE(Database::transferCTRL().get(QStringLiteral("ReceiptList")), receipts);
    QCOMPARE(Database::bankCTRL().get(QStringLiteral("BanksList")), banks);
    QCOMPARE(Database::sandoghCTRL().get(QStringLiteral("SandoghList")), boxes);

    // A second voucher, then the first deleted: the second is renumbered.
    ReceiptEntry pos;
    pos.voucherType = QStringLiteral("POS");
    pos.price = QStringLiteral("200");
    editor->controller()->addVoucher(pos);
    editor->controller()->markClean();
    QCoreApplication::processEvents();
    QCoro::Task<void> editing = editor->_showVoucherDialog(0);
    QCoreApplication::processEvents();
    auto* first = books.dialog()->findChild<FactorVoucherDialog*>();
    QVERIFY(first && first->editing());
    QCoro::Task<void> deleting = first->deleteVoucher();
    QCoreApplication::processEvents();
    QPushButton* confirm = nullptr;
    for (auto* button : books.window->findChildren<QPushButton*>(QStringLiteral("confirm")))
        if (button->isVisible()) confirm = button;
    QVERIFY(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    await(std::move(deleting));
    await(std::move(editing));
    QCOMPARE(int(editor->controller()->vouchers.size()), 1);
    QCOMPARE(editor->controller()->vouchers[0].voucherType, QStringLiteral("POS"));
    QVERIFY(editor->controller()->dirty());
    auto* line = editor->findChild<QLabel*>(QStringLiteral("voucherText0"));
    QVERIFY(line && line->text().startsWith(QStringLiteral("۱")));
    QVERIFY(!editor->findChild<QLabel*>(QStringLiteral("voucherText1")));
    close(editor);
}

void FastBuySellTableTest::conversionProblemsAndRight() {
    FastBuySellTableState* editor = open("PreSell");
    InvoiceController* c = editor->controller();
    c->buyerNameText = QStringLiteral("دستی");
    for (const char* tag : {"P1", "", "P2", ""})
        c->addItem().productTag = QString::fromLatin1(tag);
    QVERIFY(editor->convertButton());
    QVERIFY(editor->phoneConvertAction());
    QCoro::Task<void> converting = editor->_convertToOfficialFactor();
    QCoreApplication::processEvents();
    QStringList problems;
    for (QLabel* line : books.dialog()->findChildren<QLabel*>(QStringLiteral("problem"))) problems << line->text();
    QCOMPARE(problems, (QStringList{QStringLiteral("• خریدار از لیست اشخاص انتخاب نشده است."),
                                    QStringLiteral("• ردیف 2: کالا از لیست انتخاب نشده است."),
                                    QStringLiteral("• ردیف 4: کالا از لیست انتخاب نشده است.")}));
    closeDialog();
    await(std::move(converting));
    QVERIFY(books.nav->top() == editor);
    close(editor);

    // Without the right to make sell invoices: no bar, no action, refused.
    await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), true));
    Database::usersCTRL().setCurrentUser(Json::object({{"Tag", "USR_1"}, {"Username", "u"}, {"IsActive", true},
                                                       {"Permissions", Json::array({"buy.factor"})}}));
    FastBuySellTableState* refused = open("PreSell");
    QVERIFY(!refused->convertButton());
    QVERIFY(!refused->phoneConvertAction());
    QVERIFY(!refused->mayConvert());
    await(refused->_convertToOfficialFactor());
    QVERIFY(!books.dialog() || !books.dialog()->isVisible());
    QVERIFY(books.nav->top() == refused);
    close(refused);
    FastBuySellTableState* allowed = open("PreBuy");
    QVERIFY(allowed->convertButton());
    close(allowed);
    FastBuySellTableState* sell = open("Sell");
    QVERIFY(!sell->convertButton());
    QVERIFY(!sell->phoneConvertAction());
    close(sell);
    Database::usersCTRL().setCurrentUser(std::nullopt);
    await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
}

void FastBuySellTableTest::conversionPushesTheAccountingWorkspace() {
    books.setPersons(Json::array({PersonsPages::person("PER1", 1, "علی", "رضایی")}));
    const struct {
        const char* name;
        bool dirty;
        bool mixed;
        bool pushed;
    } cases[] = {{"clean", false, false, true}, {"dirty is saved first", true, false, true}, {"refused save", true, true, false}};
    for (const auto& k : cases) {
        FastBuySellTableState* editor = open("PreSell", std::nullopt, "TAB_C");
        InvoiceController* c = editor->controller();
        editor->_onBuyerSelected(PersonsPages::byTag("PER1"));
        c->addItem().productTag = QStringLiteral("P1");
        c->items[0].product = QStringLiteral("پیچ");
        c->items[0].quantity = 2;
        c->items[0].price = 10;
        c->items[0].currency = QStringLiteral("IRT");
        c->recalculate(0);
        if (k.mixed) c->addItem().currency = QStringLiteral("USD"), c->items[1].productTag = QStringLiteral("P2");
        if (!k.dirty) QVERIFY(await(editor->_save()));
        else c->markDirty();
        const std::string before = listOf("PreSell").dump();
        auto settled = qCoro(editor, &FastBuySellTableState::conversionSettled, std::chrono::seconds(30));
        editor->_convertToOfficialFactor();
        QCoreApplication::processEvents();
        auto* go = books.dialog() ? books.dialog()->findChild<QPushButton*>(QStringLiteral("convertGo")) : nullptr;
        QVERIFY2(go, k.name);
        QTest::mouseClick(go, Qt::LeftButton);
        QCOMPARE(await(std::move(settled)), std::optional<bool>(k.pushed));
        QCoreApplication::processEvents();
        auto* workspace = qobject_cast<_BuySellFactorsListState*>(books.nav->top());
        QCOMPARE(workspace != nullptr, k.pushed);
        if (k.pushed) {
            QCOMPARE(workspace->mode(), QStringLiteral("AccSell"));
            QCoreApplication::processEvents();
            QCOMPARE(workspace->tabCount(), 1);
            QVERIFY(workspace->tabIsNew(0));
            AccBuySellTableState* official = workspace->editorAt(0);
            await(official->whenOpen());
            QCOMPARE(official->controller()->buyerTag, QStringLiteral("PER1"));
            QCOMPARE(int(official->controller()->items.size()), 1);
            QCOMPARE(official->controller()->items[0].productTag, QStringLiteral("P1"));
            QVERIFY(official->controller()->tag != c->tag);
            QVERIFY(!c->dirty()); // the dirty one was saved first
            if (!k.dirty) QCOMPARE(listOf("PreSell").dump(), before);
            QCOMPARE(JsonFields::anyTextOf(listOf("PreSell")[0], "BuyerTag"), QStringLiteral("PER1"));
            books.nav->pop();
            QCoreApplication::processEvents();
        } else {
            QVERIFY(books.nav->top() == editor);
            QVERIFY(c->dirty());
            QCOMPARE(int(listOf("PreSell").size()), 0);
        }
        close(editor);
        settleClosings();
        QCOMPARE(int(saved("AccSellFactorsList").size()), 0);
        await(Database::sellCTRL().write(QStringLiteral("PreSellFactorsList"), Json::array()));
    }
}

void FastBuySellTableTest::logoOnlyFromTheProgramsOwnFolder() {
    const QByteArray svg("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><rect width='40' height='20'/></svg>");
    QVERIFY(QDir().mkpath(BusinessLogo::folder()));
    QFile own(BusinessLogo::target());
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write(svg);
    own.close();
    QTemporaryDir elsewhere;
    QFile foreign(elsewhere.filePath(QStringLiteral("Logo.svg")));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write(svg);
    foreign.close();
    const struct {
        QString path;
        bool drawn;
    } cases[] = {{BusinessLogo::target(), true}, {foreign.fileName(), false}, {QString(), false}};
    for (const auto& k : cases) {
        Database::mainCTRL().setInMemory(QStringLiteral("logoPath"), Json(k.path.toStdString()));
        FastBuySellTableState* editor = open("Sell");
        QCOMPARE(!editor->logo()->pixmap().isNull(), k.drawn);
        QCOMPARE(editor->logo()->text(), k.drawn ? QString() : QStringLiteral("بدون\nلوگو"));
        close(editor);
    }
    Database::mainCTRL().setInMemory(QStringLiteral("logoPath"), Json(""));
}

QTEST_MAIN(FastBuySellTableTest)
#include "FastBuySellTableTest.moc"
