// The person form driven through its widgets over books in a temporary
// folder: the number check, what a save stores (and when it stores
// nothing), the opening balance and the contact lists.
#include "persons/ui/Newperson.h"

#include "core/PersianWords.h"
#include "core/Units.h"
#include "persons/PersonGroups.h"
#include "widgets/AppFonts.h"
#include "widgets/PageOrderTraversalPolicy.h"
#include "widgets/TextBlock.h"

#include "PersonsPages.h"
#include "support/TypeText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

class NewpersonTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { books.start(); }
    void cleanup() { books.stop(); }

    void aNewPersonInAnEmptyListIsNumberOne();
    void theNumberCheck_data();
    void theNumberCheck();
    void aTakenNumberIsReplacedNotStored();
    void anEmptyNumberSavesTheLargestPlusOne();
    void aCreditorAmountIsStoredNegated();
    void anUntouchedAmountIsSavedExactly_data();
    void anUntouchedAmountIsSavedExactly();
    void aVanishedPersonAsksBeforeSaving();
    void refusedWritesClaimNoSuccess();
    void anIdAnotherComputerHoldsMovesOnAndTheToastSaysSo();
    void aNewGroupFromTheFormIsChosenAtOnce();
    void contactLines();
    void deleteAsksThenRemoves();
    void theKeyboardPassesOverBackDeleteAndRemove();
    void aKeystrokeRestylesOnlyTheNumberWhenItsStatusChanges();

  private:
    Newperson* openForm(const char* tag = nullptr) {
        std::optional<Json> record;
        if (tag) record = PersonsPages::byTag(tag);
        return books.open(new Newperson(record));
    }
    static QLineEdit* edit(QWidget* form, const QString& name) { return form->findChild<QLineEdit*>(name); }
    static QString line(QWidget* form, const char* name) {
        auto* block = form->findChild<TextBlock*>(name);
        return block ? block->text() : QStringLiteral("<none>");
    }
    static void retype(QWidget* form, const QString& name, const QString& text) {
        QLineEdit* field = edit(form, name);
        QVERIFY2(field, qPrintable(name));
        field->selectAll();
        field->del();
        typeText(field, text);
    }

    PersonsPages books;
};

void NewpersonTest::aNewPersonInAnEmptyListIsNumberOne() {
    Newperson* form = openForm();
    QCOMPARE(edit(form, "id")->text(), QStringLiteral("1"));
    QCOMPARE(line(form, "idStatus"), QStringLiteral("خودکار"));
    QCOMPARE(line(form, "title"), QStringLiteral("شخص جدید"));
    QVERIFY(!form->findChild<QAbstractButton*>("delete"));
    QCOMPARE(edit(form, "name"), QApplication::focusWidget());
}

void NewpersonTest::theNumberCheck_data() {
    QTest::addColumn<QString>("editing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("status");
    const QString free = QStringLiteral("شناسه آزاد است");
    const QString taken = QStringLiteral("این شناسه قبلاً استفاده شده");
    QTest::newRow("persian digits, free") << "" << "۱۲" << free;
    QTest::newRow("not a number") << "" << "12a" << taken;
    QTest::newRow("another's number") << "" << "7" << taken;
    QTest::newRow("own number") << "P7" << "7" << QStringLiteral("خودکار");
    QTest::newRow("own number, persian digits") << "P7" << "۷" << QStringLiteral("خودکار");
    QTest::newRow("another's number when editing") << "P7" << "5" << taken;
    QTest::newRow("emptied") << "P7" << "" << QStringLiteral("خودکار");
}

void NewpersonTest::theNumberCheck() {
    QFETCH(QString, editing);
    QFETCH(QString, typed);
    QFETCH(QString, status);
    PersonsPages::setPersons(Json::array({PersonsPages::person("P5", 5, "Sara"), PersonsPages::person("P7", 7, "Ali")}));
    Newperson* form = openForm(editing.isEmpty() ? nullptr : "P7");
    retype(form, "id", typed);
    QCOMPARE(line(form, "idStatus"), status);
}

void NewpersonTest::aTakenNumberIsReplacedNotStored() {
    PersonsPages::setPersons(Json::array({PersonsPages::person("P1", 1, "Ali"), PersonsPages::person("P2", 2, "Sara")}));
    const Json before = PersonsPages::persons();
    Newperson* form = openForm("P1");
    retype(form, "id", "2");
    await(form->_savePerson());
    QCOMPARE(edit(form, "id")->text(), QStringLiteral("3"));
    QCOMPARE(line(form, "idStatus"), QStringLiteral("خودکار"));
    QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("خطا"));
    QCOMPARE(PersonsPages::toastText(), QStringLiteral("شناسه تکراری است. شناسه خالی اول (3) جایگزین شد."));
    QCOMPARE(PersonsPages::persons(), before);
    QCOMPARE(books.nav->top(), form);
    // Saved again, the replaced number is stored.
    await(form->_savePerson());
    QCOMPARE(PersonsPages::byTag("P1").at("ID"), Json(3));
}

void NewpersonTest::anEmptyNumberSavesTheLargestPlusOne() {
    PersonsPages::setPersons(Json::array({PersonsPages::person("P1", 1, "Ali"), PersonsPages::person("P5", 5, "Sara")}));
    QPointer<Newperson> form = openForm();
    QCOMPARE(edit(form, "id")->text(), QStringLiteral("6"));
    retype(form, "id", "");
    retype(form, "family", QStringLiteral("  رضایی "));
    await(form->_savePerson());
    QVERIFY(form.isNull() || books.nav->top() != form);
    const Json list = PersonsPages::persons();
    QCOMPARE(int(list.size()), 3);
    QCOMPARE(list.back().at("ID"), Json(6));
    QCOMPARE(list.back().at("Family"), Json("رضایی"));
    QCOMPARE(list.back().at("Name"), Json(""));
    QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("ذخیره شد"));
    QCOMPARE(PersonsPages::toastText(), QStringLiteral("شناسه: 6"));
}

void NewpersonTest::aCreditorAmountIsStoredNegated() {
    Newperson* form = openForm();
    retype(form, "name", QStringLiteral("علی"));
    retype(form, "amount", QStringLiteral("250.5"));
    PersonsPages::click(form, "creditor");
    QCOMPARE(line(form, "words"), numberToPersianWords(250) + QLatin1Char(' ') + Database::moneyUnitName("IRT"));
    QCOMPARE(line(form, "previewAmount"), QStringLiteral("251"));
    QVERIFY(line(form, "previewSide").startsWith(QStringLiteral("بستانکار")));
    // The sign comes only from the side: the field takes none.
    retype(form, "amount", QStringLiteral("-250.5"));
    QCOMPARE(edit(form, "amount")->text(), QStringLiteral("250.5"));
    await(form->_savePerson());
    QCOMPARE(PersonsPages::persons().at(0).at("StartBalance"), Json(-250.5));
}

void NewpersonTest::anUntouchedAmountIsSavedExactly_data() {
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("side");
    QTest::addColumn<double>("saved");
    QTest::newRow("debtor untouched") << 12.347 << "" << 12.347;
    QTest::newRow("creditor untouched") << -12.347 << "" << -12.347;
    QTest::newRow("side switched") << 12.347 << "creditor" << -12.347;
}

void NewpersonTest::anUntouchedAmountIsSavedExactly() {
    QFETCH(double, stored);
    QFETCH(QString, side);
    QFETCH(double, saved);
    Json record = PersonsPages::person("P1", 1, "Ali");
    record["StartBalance"] = stored;
    PersonsPages::setPersons(Json::array({record}));
    Newperson* form = openForm("P1");
    QCOMPARE(edit(form, "amount")->text(), QStringLiteral("12.35"));
    if (!side.isEmpty()) PersonsPages::click(form, side);
    await(form->_savePerson());
    QCOMPARE(PersonsPages::byTag("P1").at("StartBalance"), Json(saved));
}

void NewpersonTest::aVanishedPersonAsksBeforeSaving() {
    // Taking theirs writes nothing and closes the form; keeping mine adds the
    // person again.
    for (const char* answer : {"takeTheirs", "keepMine"}) {
        PersonsPages::setPersons(Json::array({PersonsPages::person("P1", 1, "Ali")}));
        QPointer<Newperson> form = openForm("P1");
        retype(form, "name", QStringLiteral("Reza"));
        QVERIFY(await(PersonsService::deletePerson("P1")).isStored());
        QCoro::Task<void> saving = form->_savePerson();
        QCoreApplication::processEvents();
        QVERIFY2(books.dialog(), answer);
        PersonsPages::click(books.dialog(), answer);
        await(std::move(saving));
        if (QByteArray(answer) == "takeTheirs") {
            QCOMPARE(PersonsPages::persons(), Json::array());
            QVERIFY(form.isNull() || books.nav->top() != form);
        } else {
            QCOMPARE(int(PersonsPages::persons().size()), 1);
            QCOMPARE(PersonsPages::persons().at(0).at("Name"), Json("Reza"));
            QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("ذخیره شد"));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void NewpersonTest::refusedWritesClaimNoSuccess() {
    books.useServer();
    PersonsPages::setPersons(Json::array({PersonsPages::person("P1", 1, "Ali")}));
    books.makeReadOnly();
    const Json before = PersonsPages::persons();
    Newperson* form = openForm();
    retype(form, "name", QStringLiteral("Reza"));
    await(form->_savePerson());
    QCOMPARE(books.nav->top(), form);
    QVERIFY(PersonsPages::toastCaption() != QStringLiteral("ذخیره شد"));
    QCOMPARE(PersonsPages::persons(), before);
    Newperson* edit = openForm("P1");
    await(edit->_savePerson());
    QCOMPARE(books.nav->top(), edit);
    QVERIFY(PersonsPages::toastCaption() != QStringLiteral("بروزرسانی شد"));
}

void NewpersonTest::anIdAnotherComputerHoldsMovesOnAndTheToastSaysSo() {
    books.useServer();
    PersonsPages::setPersons(Json::array({PersonsPages::person("P1", 1, "Ali")}));
    Newperson* form = openForm();
    QCOMPARE(edit(form, "id")->text(), QStringLiteral("2"));
    // Another computer saved a person under 2 a moment ago; this one has not read it.
    books.server->claims[PersonsPages::kPhone][QStringLiteral("PersonsList")][2] = QStringLiteral("PRS_OTHER");
    retype(form, "name", QStringLiteral("Reza"));
    await(form->_savePerson());
    const Json list = PersonsPages::persons();
    QCOMPARE(int(list.size()), 2);
    QCOMPARE(list.back().at("ID"), Json(3));
    QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("ذخیره شد"));
    QCOMPARE(PersonsPages::toastText(),
             QStringLiteral("شناسه ۲ همین حالا در دستگاه دیگری گرفته شد؛ این شخص با شناسه ۳ ذخیره شد."));
}

void NewpersonTest::aNewGroupFromTheFormIsChosenAtOnce() {
    PersonsPages::setGroups(Json::object({{"G1", {{"Name", "Friends"}, {"Key", "G1"}, {"Order", 0}}}}));
    Newperson* form = openForm();
    QCoro::Task<void> adding = form->_addGroup();
    QCoreApplication::processEvents();
    AppDialogWindow* dialog = books.dialog();
    QVERIFY(dialog);
    typeText(dialog->findChild<QLineEdit*>("groupName"), QStringLiteral("Friends"));
    PersonsPages::click(dialog, "groupAdd");
    await(std::move(adding));
    // A second group of the same name: the form does not refuse it.
    const auto listed = PersonGroups::listedGroups(PersonsPages::groups());
    QCOMPARE(int(listed.size()), 2);
    QCOMPARE(form->groupKey(), QString::fromStdString(listed.back().first));
    auto* menu = form->findChild<QComboBox*>("group");
    QCOMPARE(menu->currentData().toString(), form->groupKey());
    QCOMPARE(line(form, "previewGroup"), QStringLiteral("Friends"));
    retype(form, "name", QStringLiteral("Ali"));
    await(form->_savePerson());
    QCOMPARE(QString::fromStdString(PersonsPages::persons().at(0).at("GroupTag").get<std::string>()), form->groupKey());
}

void NewpersonTest::contactLines() {
    Newperson* form = openForm();
    retype(form, "name", QStringLiteral("Ali"));
    for (const char* number : {"0911", "0912", "0913"}) {
        PersonsPages::click(form, "Mobiles-add");
        typeText(edit(form, QStringLiteral("Mobiles-%1").arg(form->entries(Newperson::mobiles).size() - 1)),
                         QString::fromLatin1(number));
    }
    PersonsPages::click(form, "Mobiles-remove-0");
    QCOMPARE(form->entries(Newperson::mobiles).size(), 2);
    QCOMPARE(line(form, "Mobiles-label-0"), QStringLiteral("موبایل 1"));
    QCOMPARE(line(form, "Mobiles-label-1"), QStringLiteral("موبایل 2"));
    QCOMPARE(edit(form, "Mobiles-0")->text(), QStringLiteral("0912"));
    PersonsPages::click(form, "Phones-add");
    typeText(edit(form, "Phones-0"), QStringLiteral("   "));
    PersonsPages::click(form, "Addresses-add");
    typeText(form->findChild<QPlainTextEdit*>("Addresses-0"), QStringLiteral(" تهران "));
    PersonsPages::click(form, "bank-add");
    PersonsPages::click(form, "bank-add");
    typeText(edit(form, "bank-0-BankName"), QStringLiteral("   "));
    typeText(edit(form, "bank-1-Sheba"), QStringLiteral("IR12 "));
    await(form->_savePerson());
    const Json stored = PersonsPages::persons().at(0);
    QCOMPARE(stored.at("Mobiles"), Json::array({"0912", "0913"}));
    QCOMPARE(stored.at("Phones"), Json::array());
    QCOMPARE(stored.at("Addresses"), Json::array({"تهران"}));
    const Json empty = {{"BankName", ""}, {"AccountNumber", ""}, {"CardNumber", ""}, {"Sheba", ""}};
    Json second = empty;
    second["Sheba"] = "IR12";
    QCOMPARE(stored.at("BankAccounts"), Json::array({empty, second}));

    // Opened again, each stored item is a line and each account a card.
    Newperson* again = openForm(stored.at("Tag").get<std::string>().c_str());
    QCOMPARE(again->entries(Newperson::mobiles).size(), 2);
    QCOMPARE(again->bankEntries().size(), 2);
    QCOMPARE(edit(again, "bank-1-Sheba")->text(), QStringLiteral("IR12"));
}

void NewpersonTest::deleteAsksThenRemoves() {
    PersonsPages::setPersons(Json::array({PersonsPages::person("P1", 1, "Ali", "Rezaei")}));
    QPointer<Newperson> form = openForm("P1");
    QCoro::Task<void> deleting = form->_deletePerson();
    QCoreApplication::processEvents();
    QVERIFY(books.dialog());
    QTest::keyClick(books.dialog(), Qt::Key_Escape);
    await(std::move(deleting));
    QCOMPARE(int(PersonsPages::persons().size()), 1);
    deleting = form->_deletePerson();
    QCoreApplication::processEvents();
    auto buttons = books.dialog()->findChildren<QAbstractButton*>();
    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* b : buttons)
        if (b->text() == QStringLiteral("حذف")) confirm = b;
    QVERIFY(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    await(std::move(deleting));
    QCOMPARE(PersonsPages::persons(), Json::array());
    QCOMPARE(PersonsPages::toastText(), QStringLiteral("«Ali Rezaei» حذف شد"));
}

void NewpersonTest::theKeyboardPassesOverBackDeleteAndRemove() {
    PersonsPages::setPersons(Json::array({PersonsPages::person("P1", 1, "Ali")}));
    Newperson* form = openForm("P1");
    PersonsPages::click(form, "Mobiles-add");
    PersonsPages::click(form, "bank-add");
    for (const char* name : {"back", "delete", "removeParent", "Mobiles-remove-0", "bank-remove-0"}) {
        auto* button = form->findChild<QWidget*>(name);
        QVERIFY2(button, name);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
    const QList<QWidget*> order = PageOrderTraversalPolicy::sortedControls(form->findChild<QWidget*>("bottomBar"));
    const int save = order.indexOf(form->findChild<QWidget*>("save"));
    const int cancel = order.indexOf(form->findChild<QWidget*>("cancel"));
    QVERIFY(save >= 0 && cancel >= 0);
    QVERIFY(save < cancel);
    // Enter in a one-line field goes on to the next control.
    edit(form, "name")->setFocus();
    QTest::keyClick(edit(form, "name"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), edit(form, "family"));
}

namespace {
// Every style change in the program while it lives, by receiver.
class StyleChangeCount final : public QObject {
  public:
    StyleChangeCount() { qApp->installEventFilter(this); }
    ~StyleChangeCount() override { qApp->removeEventFilter(this); }
    QList<QPointer<QObject>> receivers;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StyleChange) receivers << watched;
        return false;
    }
};
} // namespace

// Typing restyles nothing, but for the number field (and what it holds) when
// the number's status changes colour.
void NewpersonTest::aKeystrokeRestylesOnlyTheNumberWhenItsStatusChanges() {
    PersonsPages::setPersons(Json::array({PersonsPages::person("P5", 5, "Sara"), PersonsPages::person("P7", 7, "Ali")}));
    Newperson* form = openForm();
    QLineEdit* number = edit(form, "id");
    QCOMPARE(number->text(), QStringLiteral("8"));
    QCoreApplication::processEvents();
    struct Step {
        const char* field;
        int backspaces;
        QString typed;
        bool numberRestyled;
    };
    const Step steps[] = {
        {"name", 0, QStringLiteral("ر"), false},
        {"name", 0, QStringLiteral("ضا"), false},
        {"family", 0, QStringLiteral("ی"), false},
        {"amount", 0, QStringLiteral("12"), false},
        // Free, as the automatic number was: the same colour.
        {"id", 0, QStringLiteral("1"), false},
        // "7" is Ali's: taken, the field turns red once.
        {"id", 2, QStringLiteral("7"), true},
        {"name", 0, QStringLiteral("x"), false},
        // Not a number: still taken.
        {"id", 0, QStringLiteral("a"), false},
        // Back to "7", then "70": free again.
        {"id", 1, QStringLiteral("0"), true},
    };
    for (const Step& step : steps) {
        QLineEdit* field = edit(form, QString::fromLatin1(step.field));
        QVERIFY(field);
        field->setFocus();
        field->end(false);
        StyleChangeCount changes;
        for (int i = 0; i < step.backspaces; ++i) QTest::keyClick(field, Qt::Key_Backspace);
        typeText(field, step.typed);
        QCoreApplication::processEvents();
        QStringList elsewhere;
        bool numberTouched = false;
        for (const QPointer<QObject>& receiver : changes.receivers) {
            auto* widget = qobject_cast<QWidget*>(receiver.data());
            if (!widget) continue;
            if (widget == number || number->isAncestorOf(widget)) numberTouched = true;
            else elsewhere << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName();
        }
        const QString where = QString::fromLatin1(step.field) + QStringLiteral(" +") + step.typed;
        QVERIFY2(elsewhere.isEmpty(), qPrintable(where + QStringLiteral(": ") + elsewhere.join(u',')));
        QVERIFY2(numberTouched == step.numberRestyled, qPrintable(where));
    }
    QCOMPARE(number->text(), QStringLiteral("70"));
}

QTEST_MAIN(NewpersonTest)
#include "NewpersonTest.moc"
