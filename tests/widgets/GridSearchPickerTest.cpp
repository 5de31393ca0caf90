// The keyboard search picker: what it lists while typing, picking by Enter
// and by click, leaving without a pick, and the create entry.
#include "support/TypeText.h"
#include "widgets/GridSearchPicker.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

Json record(const char* name, const char* code) {
    Json r = Json::object();
    r["Name"] = name;
    r["Code"] = code;
    return r;
}

QString nameOf(const Json& r) {
    return QString::fromStdString(r["Name"].get<std::string>());
}

} // namespace

class GridSearchPickerTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void cleanup();
    void typingListsMatchesAndEnterPicksTheMarkedOne();
    void leavingWithoutAPickReportsNone();
    void theCreateEntryClosesTheListFirst();

  private:
    std::unique_ptr<QWidget> window_;
    QLineEdit* field_ = nullptr;
    QLineEdit* other_ = nullptr;
    GridSearchPicker* picker_ = nullptr;
    QList<std::optional<Json>> picked_;
    int created_ = 0;
    bool openWhenCreated_ = true;
};

void GridSearchPickerTest::init() {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    field_ = new QLineEdit;
    other_ = new QLineEdit;
    column->addWidget(field_);
    column->addWidget(other_);
    column->addStretch(1);
    window_->resize(400, 400);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    picked_.clear();
    created_ = 0;
    GridSearchPicker::Options options;
    options.candidates = {record("Bolt", "A1"), record("Nut", "B2"), record("Washer", "A3")};
    options.display = nameOf;
    options.searchText = [](const Json& r) {
        return nameOf(r) + QLatin1Char(' ') + QString::fromStdString(r["Code"].get<std::string>());
    };
    options.createLabel = QStringLiteral("new");
    options.onCreate = [this] {
        ++created_;
        openWhenCreated_ = picker_->isOpen();
    };
    options.onPicked = [this](const std::optional<Json>& r) { picked_ << r; };
    picker_ = new GridSearchPicker(field_, std::move(options));
    field_->setFocus();
}

void GridSearchPickerTest::cleanup() {
    window_.reset();
}

void GridSearchPickerTest::typingListsMatchesAndEnterPicksTheMarkedOne() {
    const struct {
        QString typed;
        QStringList listed;
    } cases[] = {{"a", {"Washer", "Bolt"}}, {"A", {"Washer", "Bolt"}}, {"a3", {"Washer"}}, {"a۳", {"Washer"}}, {"n", {"Nut"}}, {"zz", {}}};
    for (const auto& c : cases) {
        field_->clear();
        typeText(field_, c.typed);
        QVERIFY(picker_->isOpen());
        QStringList listed;
        for (const Json& r : picker_->matches()) listed << nameOf(r);
        QStringList expected = c.listed;
        std::sort(expected.begin(), expected.end());
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, expected);
        // The create entry comes last.
        QCOMPARE(picker_->list()->count(), int(c.listed.size()) + 1);
    }
    field_->clear();
    typeText(field_, QStringLiteral("a"));
    QTest::keyClick(field_, Qt::Key_Down);
    QTest::keyClick(field_, Qt::Key_Return);
    QVERIFY(!picker_->isOpen());
    QCOMPARE(picked_.size(), 1);
    QVERIFY(picked_[0]);
    QCOMPARE(field_->text(), nameOf(*picked_[0]));
    QCOMPARE(nameOf(*picked_[0]), nameOf(picker_->matches()[1]));
}

void GridSearchPickerTest::leavingWithoutAPickReportsNone() {
    typeText(field_, QStringLiteral("nu"));
    other_->setFocus();
    QCoreApplication::processEvents();
    QVERIFY(!picker_->isOpen());
    QCOMPARE(picked_.size(), 1);
    QVERIFY(!picked_[0]);
    // After a pick, leaving says nothing more.
    field_->setFocus();
    typeText(field_, QStringLiteral("t"));
    QTest::keyClick(field_, Qt::Key_Return);
    other_->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(picked_.size(), 2);
    QVERIFY(picked_[1]);
}

void GridSearchPickerTest::theCreateEntryClosesTheListFirst() {
    typeText(field_, QStringLiteral("zz"));
    QListWidget* list = picker_->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(created_, 1);
    QVERIFY(!openWhenCreated_);
    QVERIFY(picked_.isEmpty());
}

QTEST_MAIN(GridSearchPickerTest)
#include "GridSearchPickerTest.moc"
