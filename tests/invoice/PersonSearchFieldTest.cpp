// The invoice's person field and its contact helpers, through the real
// widgets over stored persons: how it starts, picking, leaving, the person
// form for making and editing persons (only for users who may), the log,
// and the contact chips.
#include "InvoiceElements.h"
#include "core/JsonFields.h"
#include "invoice/ui/PersonSearchField.h"
#include "invoice/ui/SearchableInvoiceFields.h"
#include "platform/DevLog.h"
#include "widgets/GlyphButton.h"
#include "widgets/GridSearchPicker.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

using namespace InvoiceElements;
using SearchableInvoiceFields::personContactOptions;
using SearchableInvoiceFields::splitContactSelection;

namespace {
Json someone(const char* tag, long long id, const char* name, const char* family, Json mobiles = Json::array()) {
    Json p = PersonsPages::person(tag, id, name, family);
    p["Mobiles"] = std::move(mobiles);
    p["BankAccounts"] = Json::array({Json::object({{"BankName", "ملت"},
                                                   {"AccountNumber", "1122334455"},
                                                   {"CardNumber", "6104337712345678"},
                                                   {"Sheba", "IR120120000000001122334455"}})});
    return p;
}
void allow(bool persons) {
    Json user = Json::object({{"Name", "clerk"}, {"IsActive", true}, {"IsAdmin", false}});
    user["Permissions"] = persons ? Json::array({"finance.sell", "people.persons"}) : Json::array({"finance.sell"});
    Database::usersCTRL().setCurrentUser(user);
}
} // namespace

class PersonSearchFieldTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        QApplication::setActiveWindow(books.window);
        QVERIFY(QTest::qWaitForWindowActive(books.window));
        PersonsPages::setPersons(Json::array({someone("P1", 1, "علی", "رضایی", Json::array({"0912"})),
                                              someone("P2", 2, "", "کریمی", Json::array({" 0935 ", "0936"})),
                                              someone("P3", 3, "سارا", "", Json::array())}));
        allow(true);
        picked.clear();
    }
    void cleanup() {
        PersonSearchField::personFormFactory() = saved;
        Database::usersCTRL().setCurrentUser(std::nullopt);
        books.stop();
    }

    void startingStates();
    void typedTextThatNamesNoOneIsAnError();
    void theBoxIsFramedInEveryState();
    void pickingByTypingWritesTheNameAndMovesOn();
    void leavingRestoresThePickedNameAndLogsOnlyTheTag();
    void editingThePickedPersonHandsItOverAgain();
    void creatingANewPersonRefocusesTheEmptyField();
    void withoutPermissionNoCreateTileNorEditButton();
    void contactOptions();
    void splittingContactTexts();
    void chipsToggleTheirOptions();

  private:
    PersonsPages books;
    std::function<QWidget*(std::optional<Json>)> saved = PersonSearchField::personFormFactory();
    QList<Json> picked;
    PersonSearchField* field(const QString& text = {}, const QString& tag = {}, bool autofocus = false,
                             QLineEdit** after = nullptr) {
        auto* p = new QWidget;
        auto* column = new QVBoxLayout(p);
        auto* f = new PersonSearchField({.text = text,
                                         .mode = QStringLiteral("AccSell"),
                                         .autofocus = autofocus,
                                         .onSelected = [this](const Json& person) { picked << person; },
                                         .onTextChanged = {},
                                         .initialTag = tag,
                                         .label = {}});
        column->addWidget(f);
        auto* next = new QLineEdit;
        column->addWidget(next);
        if (after) *after = next;
        books.nav->push(p);
        QCoreApplication::processEvents();
        return f;
    }
    // Runs the frames the focus functions wait for.
    static void frames() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // popped pages
            QCoreApplication::processEvents();
        }
    }
};

void PersonSearchFieldTest::startingStates() {
    const struct {
        const char* name;
        const char* text;
        const char* tag;
        bool picked;
        bool error;
        bool edit;
    } cases[] = {
        {"new invoice", "", "", false, false, false},
        {"linked buyer", "علی رضایی", "P1", true, false, true},
        {"free-text buyer", "مشتری گذری", "", true, false, false},
        {"deleted buyer", "حسن", "P9", true, false, false},
        {"deleted buyer, no text", "", "P9", false, false, false},
    };
    for (const auto& c : cases) {
        PersonSearchField* f = field(QString::fromUtf8(c.text), QString::fromLatin1(c.tag));
        QVERIFY2(f->isPicked() == c.picked, c.name);
        QVERIFY2(f->inError() == c.error, c.name);
        QVERIFY2(f->hint()->isVisible() == c.error, c.name);
        QVERIFY2(f->editButton()->isVisible() == c.edit, c.name);
        QCOMPARE(f->input()->actions().last()->objectName(),
                 c.picked ? QStringLiteral("picked") : QStringLiteral("search"));
        QCOMPARE(f->labelText(), QStringLiteral("نام خریدار:"));
        books.nav->pop();
    }
    // Autofocus takes the focus after the first frame; a buy names the seller.
    PersonSearchField* f = field({}, {}, true);
    frames();
    QCOMPARE(QApplication::focusWidget(), f->input());
    PersonSearchField buy({.text = {}, .mode = QStringLiteral("AccBuy")});
    QCOMPARE(buy.labelText(), QStringLiteral("نام فروشنده:"));
}

void PersonSearchFieldTest::typedTextThatNamesNoOneIsAnError() {
    QLineEdit* next = nullptr;
    PersonSearchField* f = field({}, {}, false, &next);
    f->input()->setFocus();
    typeText(f->input(), QStringLiteral("ناشناس"));
    QVERIFY(f->picker()->isOpen());
    QVERIFY(f->inError());
    QVERIFY(f->hint()->isVisible());
    QCOMPARE(f->hint()->text(), QStringLiteral("از لیست انتخاب کنید"));
    QVERIFY(f->input()->styleSheet().contains(QStringLiteral("border-bottom")));
    next->setFocus();
    frames();
    QCOMPARE(f->input()->text(), QStringLiteral("ناشناس"));
    QVERIFY(f->inError());
    QVERIFY(picked.isEmpty());
}

void PersonSearchFieldTest::theBoxIsFramedInEveryState() {
    const struct {
        const char* name;
        const char* text;
        const char* tag;
        const char* typed;
    } cases[] = {
        {"empty", "", "", nullptr},
        {"linked person", "علی رضایی", "P1", nullptr},
        {"held name without a person", "مهمان", "", nullptr},
        {"typed name that names no one", "", "", "ناشناس"},
    };
    for (const auto& c : cases) {
        PersonSearchField* f = field(QString::fromUtf8(c.text), QString::fromLatin1(c.tag));
        if (c.typed) {
            f->input()->setFocus();
            typeText(f->input(), QString::fromUtf8(c.typed));
            books.window->setFocus();
        }
        frames();
        // The top edge is drawn, unlike the padding just under it.
        const QImage shot = f->input()->grab().toImage();
        const int x = shot.width() / 2;
        QVERIFY2(shot.pixelColor(x, 0) != shot.pixelColor(x, 2), c.name);
        books.nav->pop();
        frames();
    }
}

void PersonSearchFieldTest::pickingByTypingWritesTheNameAndMovesOn() {
    const struct {
        const char* typed;
        const char* tag;
        const char* text;
    } cases[] = {
        {"کریمی", "P2", "کریمی"},    // no leading space without a first name
        {"0935", "P2", "کریمی"},     // found by phone
        {"۰۹۱۲", "P1", "علی رضایی"}, // Persian digits
        {"سارا", "P3", "سارا"},
    };
    for (const auto& c : cases) {
        picked.clear();
        QLineEdit* next = nullptr;
        PersonSearchField* f = field({}, {}, false, &next);
        f->input()->setFocus();
        typeText(f->input(), QString::fromUtf8(c.typed));
        QTest::keyClick(f->input(), Qt::Key_Return);
        QCOMPARE(picked.size(), 1);
        QCOMPARE(JsonFields::textOf(picked[0], "Tag"), QString::fromLatin1(c.tag));
        QCOMPARE(f->input()->text(), QString::fromUtf8(c.text));
        QVERIFY(f->isPicked());
        QVERIFY(!f->inError());
        QVERIFY(f->editButton()->isVisible());
        frames();
        QCOMPARE(QApplication::focusWidget(), next);
        books.nav->pop();
    }
}

void PersonSearchFieldTest::leavingRestoresThePickedNameAndLogsOnlyTheTag() {
    QStringList lines;
    const DevLog::Sink previous = DevLog::installSink([&](const QString& line) { lines << line; });
    QLineEdit* next = nullptr;
    PersonSearchField* f = field({}, {}, false, &next);
    f->input()->setFocus();
    typeText(f->input(), QStringLiteral("علی"));
    QTest::keyClick(f->input(), Qt::Key_Return);
    frames();
    f->input()->setFocus();
    typeText(f->input(), QStringLiteral(" دیگر"));
    QVERIFY(f->isPicked()); // typing alone keeps the pick
    next->setFocus();
    frames();
    DevLog::installSink(previous);
    QCOMPARE(f->input()->text(), QStringLiteral("علی رضایی"));
    const QString log = lines.join(QLatin1Char('\n'));
    QVERIFY(log.contains(QStringLiteral("P1")));
    for (const char* secret : {"1122334455", "6104337712345678", "IR120120000000001122334455", "0912"})
        QVERIFY2(!log.contains(QString::fromLatin1(secret)), secret);
}

void PersonSearchFieldTest::editingThePickedPersonHandsItOverAgain() {
    QPointer<QWidget> form;
    std::optional<Json> given;
    PersonSearchField::personFormFactory() = [&](std::optional<Json> person) {
        given = person;
        form = new QWidget;
        return form.data();
    };
    PersonSearchField* f = field(QStringLiteral("علی رضایی"), QStringLiteral("P1"));
    QVERIFY(f->editButton()->isVisible());
    QTest::mouseClick(f->editButton(), Qt::LeftButton);
    QVERIFY(form);
    QCOMPARE(books.nav->top(), form.data());
    QCOMPARE(JsonFields::textOf(*given, "Tag"), QStringLiteral("P1"));
    // The form changes the person's mobiles and name, then closes.
    Json persons = PersonsPages::persons();
    persons[0]["Name"] = "علیرضا";
    persons[0]["Mobiles"] = Json::array({"0990", "0912"});
    PersonsPages::setPersons(persons);
    books.nav->pop();
    frames();
    QCOMPARE(picked.size(), 1);
    QCOMPARE(personContactOptions(picked[0], {"Mobiles", "Phones"}).value(0), QStringLiteral("0990"));
    QCOMPARE(f->input()->text(), QStringLiteral("علیرضا رضایی"));
    // Deleted in the form: nothing changes.
    QTest::mouseClick(f->editButton(), Qt::LeftButton);
    PersonsPages::setPersons(Json::array());
    books.nav->pop();
    frames();
    QCOMPARE(picked.size(), 1);
    QCOMPARE(f->input()->text(), QStringLiteral("علیرضا رضایی"));
}

void PersonSearchFieldTest::creatingANewPersonRefocusesTheEmptyField() {
    QPointer<QWidget> form;
    PersonSearchField::personFormFactory() = [&](std::optional<Json> person) {
        if (person) return static_cast<QWidget*>(nullptr);
        form = new QWidget;
        return form.data();
    };
    PersonSearchField* f = field();
    f->input()->setFocus();
    typeText(f->input(), QStringLiteral("تازه"));
    QTest::keyClick(f->input(), Qt::Key_Up); // the create-new tile
    QCOMPARE(f->picker()->highlight(), std::optional<int>(GridSearchPicker::kCreateTile));
    QTest::keyClick(f->input(), Qt::Key_Return);
    QVERIFY(form);
    QCOMPARE(f->input()->text(), QString());
    books.nav->pop();
    frames();
    QCOMPARE(QApplication::focusWidget(), f->input());
    QVERIFY(picked.isEmpty()); // the new person must still be picked
}

void PersonSearchFieldTest::withoutPermissionNoCreateTileNorEditButton() {
    allow(false);
    PersonSearchField* f = field(QStringLiteral("علی رضایی"), QStringLiteral("P1"));
    QVERIFY(f->isPicked());
    QVERIFY(!f->editButton());
    f->input()->setFocus();
    QTest::keyClick(f->input(), Qt::Key_Down);
    QVERIFY(f->picker()->isOpen());
    QVERIFY(!f->picker()->offersCreate());
    QCOMPARE(f->picker()->tiles().size(), 3); // the persons alone
    QVERIFY(!f->picker()->panel()->findChild<QWidget*>(QStringLiteral("gridSearchCreate")));
    // The keys still reach every person.
    QCOMPARE(f->picker()->highlight(), std::optional<int>(0));
    QTest::keyClick(f->input(), Qt::Key_Up);
    QCOMPARE(f->picker()->highlight(), std::optional<int>(0));
}

void PersonSearchFieldTest::contactOptions() {
    const Json person = Json::object({{"Mobiles", Json::array({" 0912 ", "0912", ""})},
                                      {"Phones", Json::array({"021"})},
                                      {"Addresses", Json::array({"تهران - ونک", 12})}});
    const struct {
        std::optional<Json> person;
        QStringList keys;
        QStringList expected;
    } cases[] = {
        {person, {"Mobiles", "Phones"}, {"0912", "021"}},
        {person, {"Phones", "Mobiles"}, {"021", "0912"}},
        {person, {"Addresses"}, {"تهران - ونک", "12"}},
        {person, {"Emails"}, {}},
        {std::nullopt, {"Mobiles"}, {}},
    };
    for (const auto& c : cases) QCOMPARE(personContactOptions(c.person, c.keys), c.expected);
}

void PersonSearchFieldTest::splittingContactTexts() {
    const struct {
        const char* text;
        QStringList options;
        QStringList expected;
    } cases[] = {
        {"a - b - c", {"a - b", "c"}, {"a - b", "c"}},
        {"a - b - c", {}, {"a", "b", "c"}},
        {"  ", {"a"}, {}},
        {"a - b", {"a - b"}, {"a - b"}},
        {"x - 0912 -  - y", {"0912"}, {"x", "0912", "y"}},
        {"a - b - c - d", {"b - c", "a - b - c"}, {"a - b - c", "d"}},
    };
    for (const auto& c : cases) QCOMPARE(splitContactSelection(QString::fromUtf8(c.text), c.options), c.expected);
}

void PersonSearchFieldTest::chipsToggleTheirOptions() {
    QLineEdit text(QStringLiteral("0912"));
    int changes = 0;
    ContactChoiceChips chips(&text, {"0912", "0935"}, QColor(0xFF1565C0), [&] { ++changes; });
    QCOMPARE(chips.chips().size(), 2);
    QTest::mouseClick(chips.chips().at(1), Qt::LeftButton);
    QCOMPARE(text.text(), QStringLiteral("0912 - 0935"));
    QTest::mouseClick(chips.chips().at(0), Qt::LeftButton);
    QCOMPARE(text.text(), QStringLiteral("0935"));
    QCOMPARE(changes, 2);
    // Free text stays in place.
    text.setText(QStringLiteral("داخلی ۲ - 0935"));
    QTest::mouseClick(chips.chips().at(0), Qt::LeftButton);
    QCOMPARE(text.text(), QStringLiteral("داخلی ۲ - 0935 - 0912"));
    // One option: no chips.
    ContactChoiceChips one(&text, {"0912"}, QColor(0xFF1565C0), [] {});
    QVERIFY(one.chips().isEmpty());
    QVERIFY(one.isHidden());
}

QTEST_MAIN(PersonSearchFieldTest)
#include "PersonSearchFieldTest.moc"
