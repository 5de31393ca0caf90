// The keyboard search picker: what it shows while typing, its key table over
// a two-column grid, Enter on a confirmed or empty field, the create-new
// tile, where the panel stands, and that the field keeps the focus.
#include "support/Gallery.h"
#include "support/TypeText.h"
#include "widgets/GridSearchPicker.h"

#include <QLineEdit>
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

QStringList names(const std::vector<Json>& items) {
    QStringList out;
    for (const Json& r : items) out << nameOf(r);
    return out;
}

} // namespace

class GridSearchPickerTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void cleanup();
    void typingFiltersInOrderAndEnterPicksTheFirst();
    void typingMatchesNamesAndCodesHoweverTyped();
    void anEmptyListStillOffersTheCreateTile();
    void arrowsMoveThroughTwoColumnsWithoutWrapping();
    void arrowUpFromTheFirstRowReachesTheCreateTile();
    void enterOnAFieldShowingALabelConfirmsWithoutAPick();
    void enterInAnEmptyFieldOpensTheWholeListAtTheFirst();
    void heldEnterIsSwallowed();
    void theCreateTileClosesThePanelFirst();
    void leavingTheFieldClosesWithoutAReport();
    void aFocusedFieldMayBeDeletedWhileOpen();
    void clickingTheFieldTogglesThePanel();
    void panelPlacements();
    void theFieldKeepsTheFocusWhileOpen();
    void galleryOfTheOpenPicker();

  private:
    void make(std::vector<Json> items, int width = 400);
    std::unique_ptr<QWidget> window_;
    QLineEdit* field_ = nullptr;
    QLineEdit* other_ = nullptr;
    GridSearchPicker* picker_ = nullptr;
    QList<std::optional<Json>> picked_;
    int created_ = 0;
    bool openWhenCreated_ = true;
};

void GridSearchPickerTest::init() {
    picked_.clear();
    created_ = 0;
}

void GridSearchPickerTest::make(std::vector<Json> items, int width) {
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(window_.get());
    field_ = new QLineEdit;
    other_ = new QLineEdit;
    column->addWidget(field_);
    column->addWidget(other_);
    column->addStretch(1);
    window_->resize(width, 500);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    GridSearchPicker::Options options;
    options.items = std::move(items);
    options.labelOf = nameOf;
    options.searchTextOf = [](const Json& r) {
        return nameOf(r) + QLatin1Char(' ') + QString::fromStdString(r["Code"].get<std::string>());
    };
    options.createLabel = QStringLiteral("new");
    options.onCreateNew = [this] {
        ++created_;
        openWhenCreated_ = picker_->isOpen();
    };
    options.onSelected = [this](const std::optional<Json>& r) { picked_ << r; };
    picker_ = new GridSearchPicker(field_, std::move(options));
    field_->setFocus();
}

void GridSearchPickerTest::cleanup() {
    window_.reset();
}

void GridSearchPickerTest::typingFiltersInOrderAndEnterPicksTheFirst() {
    make({record("Tab", "1"), record("xAB", "2"), record("cd", "3")});
    typeText(field_, QStringLiteral("ab"));
    QVERIFY(picker_->isOpen());
    QVERIFY(picker_->filtering());
    QCOMPARE(names(picker_->filtered()), (QStringList{"Tab", "xAB"}));
    QCOMPARE(picker_->highlight(), std::optional<int>(0));
    QTest::keyClick(field_, Qt::Key_Return);
    QVERIFY(!picker_->isOpen());
    QCOMPARE(picked_.size(), 1);
    QCOMPARE(nameOf(*picked_[0]), QStringLiteral("Tab"));
    QCOMPARE(field_->text(), QStringLiteral("Tab"));
    QCOMPARE(field_->cursorPosition(), 3);
}

void GridSearchPickerTest::typingMatchesNamesAndCodesHoweverTyped() {
    make({record("Bolt", "A1"), record("Nut", "B2"), record("Washer", "A3")});
    const struct {
        QString typed;
        QStringList shown;
    } cases[] = {{"a", {"Bolt", "Washer"}}, {"A", {"Bolt", "Washer"}}, {"a3", {"Washer"}},
                 {"a۳", {"Washer"}},        {"n", {"Nut"}},             {"zz", {}},
                 {"  nut ", {"Nut"}}};
    for (const auto& c : cases) {
        field_->clear();
        typeText(field_, c.typed);
        QVERIFY(picker_->isOpen());
        QCOMPARE(names(picker_->filtered()), c.shown);
        // The create-new tile and one tile per shown item.
        QCOMPARE(picker_->tiles().size(), int(c.shown.size()) + 1);
    }
}

void GridSearchPickerTest::anEmptyListStillOffersTheCreateTile() {
    make({record("Bolt", "A1")});
    typeText(field_, QStringLiteral("zz"));
    QVERIFY(picker_->isOpen());
    QVERIFY(picker_->panel()->findChild<QWidget*>(QStringLiteral("gridSearchNone")));
    QCOMPARE(picker_->highlight(), std::nullopt);
    QTest::keyClick(field_, Qt::Key_Down);
    QCOMPARE(picker_->highlight(), std::optional<int>(GridSearchPicker::kCreateTile));
    QTest::keyClick(field_, Qt::Key_Down);
    QCOMPARE(picker_->highlight(), std::optional<int>(GridSearchPicker::kCreateTile));
    QVERIFY(picker_->tiles().at(0)->isHighlighted());
    QTest::keyClick(field_, Qt::Key_Return);
    QCOMPARE(created_, 1);
    QVERIFY(!openWhenCreated_);
}

void GridSearchPickerTest::arrowsMoveThroughTwoColumnsWithoutWrapping() {
    make({record("a", "1"), record("b", "2"), record("c", "3"), record("d", "4"), record("e", "5")}, 700);
    const struct {
        int from;
        Qt::Key key;
        std::optional<int> to;
    } cases[] = {
        {3, Qt::Key_Down, 3},  // no index 5
        {1, Qt::Key_Down, 3},  {0, Qt::Key_Down, 2}, {2, Qt::Key_Down, 4},
        {1, Qt::Key_Left, 1},  // index 2 is on the next row
        {0, Qt::Key_Left, 1},  // the grid runs right to left
        {1, Qt::Key_Right, 0}, {0, Qt::Key_Right, 0}, {4, Qt::Key_Left, 4},
        {3, Qt::Key_Up, 1},    {2, Qt::Key_Up, 0},
    };
    for (const auto& c : cases) {
        picker_->open(false);
        QCOMPARE(picker_->columns(), 2);
        // Down to the tile, then to 0, then along the rows and columns.
        QTest::keyClick(field_, Qt::Key_Up);
        QTest::keyClick(field_, Qt::Key_Down);
        QCOMPARE(picker_->highlight(), std::optional<int>(0));
        for (int i = 0; i < c.from / 2; ++i) QTest::keyClick(field_, Qt::Key_Down);
        if (c.from % 2) QTest::keyClick(field_, Qt::Key_Left);
        QCOMPARE(picker_->highlight(), std::optional<int>(c.from));
        QTest::keyClick(field_, c.key);
        QCOMPARE(picker_->highlight(), c.to);
        picker_->close();
    }
    // Sideways keys with nothing or the tile highlighted go on to the field.
    field_->setText(QStringLiteral("abc"));
    field_->setCursorPosition(1);
    QTest::keyClick(field_, Qt::Key_Down);
    QCOMPARE(picker_->highlight(), std::optional<int>(GridSearchPicker::kCreateTile));
    QTest::keyClick(field_, Qt::Key_Home);
    QCOMPARE(field_->cursorPosition(), 0);
}

void GridSearchPickerTest::arrowUpFromTheFirstRowReachesTheCreateTile() {
    make({record("a", "1"), record("b", "2"), record("c", "3")}, 700);
    for (const int from : {0, 1}) {
        picker_->open(false);
        QTest::keyClick(field_, Qt::Key_Down); // nothing -> tile
        QTest::keyClick(field_, Qt::Key_Down); // tile -> 0
        if (from == 1) QTest::keyClick(field_, Qt::Key_Left);
        QCOMPARE(picker_->highlight(), std::optional<int>(from));
        QTest::keyClick(field_, Qt::Key_Up);
        QCOMPARE(picker_->highlight(), std::optional<int>(GridSearchPicker::kCreateTile));
        QTest::keyClick(field_, Qt::Key_Up);
        QCOMPARE(picker_->highlight(), std::optional<int>(GridSearchPicker::kCreateTile));
        picker_->close();
    }
    // Closed: Up is the field's, Escape too.
    QVERIFY(!picker_->isOpen());
    QTest::keyClick(field_, Qt::Key_Up);
    QVERIFY(!picker_->isOpen());
}

void GridSearchPickerTest::enterOnAFieldShowingALabelConfirmsWithoutAPick() {
    make({record("Bolt", "A1"), record("Nut", "B2")});
    field_->setText(QStringLiteral("Nut"));
    QTest::keyClick(field_, Qt::Key_Return);
    QVERIFY(!picker_->isOpen());
    QCOMPARE(picked_.size(), 1);
    QVERIFY(!picked_[0]);
    QCOMPARE(field_->text(), QStringLiteral("Nut"));
    // Text naming no item opens the whole list instead, nothing highlighted.
    field_->setText(QStringLiteral("Nu"));
    QTest::keyClick(field_, Qt::Key_Return);
    QVERIFY(picker_->isOpen());
    QVERIFY(!picker_->filtering());
    QCOMPARE(picker_->filtered().size(), size_t(2));
    QCOMPARE(picker_->highlight(), std::nullopt);
    // Open with nothing highlighted: Enter closes and confirms.
    QTest::keyClick(field_, Qt::Key_Return);
    QVERIFY(!picker_->isOpen());
    QCOMPARE(picked_.size(), 2);
    QVERIFY(!picked_[1]);
}

void GridSearchPickerTest::enterInAnEmptyFieldOpensTheWholeListAtTheFirst() {
    make({record("Bolt", "A1"), record("Nut", "B2")});
    QTest::keyClick(field_, Qt::Key_Return);
    QVERIFY(picker_->isOpen());
    QCOMPARE(picker_->filtered().size(), size_t(2));
    QCOMPARE(picker_->highlight(), std::optional<int>(0));
    QVERIFY(picked_.isEmpty());
    // Opening on a field that shows a label highlights that item.
    picker_->close();
    field_->setText(QStringLiteral("Nut"));
    picker_->open(false);
    QCOMPARE(picker_->highlight(), std::optional<int>(1));
    QTest::keyClick(field_, Qt::Key_Escape);
    QVERIFY(!picker_->isOpen());
}

void GridSearchPickerTest::heldEnterIsSwallowed() {
    make({record("Bolt", "A1")});
    typeText(field_, QStringLiteral("bo"));
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QVERIFY(QApplication::sendEvent(field_, &repeat));
    QVERIFY(picker_->isOpen());
    QVERIFY(picked_.isEmpty());
}

void GridSearchPickerTest::theCreateTileClosesThePanelFirst() {
    make({record("Bolt", "A1")});
    typeText(field_, QStringLiteral("zz"));
    GridSearchTile* create = picker_->tiles().at(0);
    QTest::mouseClick(create, Qt::LeftButton, {}, create->rect().center());
    QCOMPARE(created_, 1);
    QVERIFY(!openWhenCreated_);
    QVERIFY(picked_.isEmpty());
    // A click on an item's tile picks it.
    field_->clear();
    typeText(field_, QStringLiteral("b"));
    GridSearchTile* bolt = picker_->tiles().at(1);
    QTest::mouseClick(bolt, Qt::LeftButton, {}, bolt->rect().center());
    QCOMPARE(picked_.size(), 1);
    QCOMPARE(field_->text(), QStringLiteral("Bolt"));
}

void GridSearchPickerTest::leavingTheFieldClosesWithoutAReport() {
    make({record("Bolt", "A1"), record("Nut", "B2")});
    typeText(field_, QStringLiteral("nu"));
    QVERIFY(picker_->isOpen());
    other_->setFocus();
    QCoreApplication::processEvents();
    QVERIFY(!picker_->isOpen());
    QVERIFY(picked_.isEmpty());
    QCOMPARE(field_->text(), QStringLiteral("nu"));
}

void GridSearchPickerTest::aFocusedFieldMayBeDeletedWhileOpen() {
    // The field loses the focus while it is being destroyed: the picker hears
    // that as a widget that is no longer a line edit, and must not treat it
    // as one (the sanitizers stop on it).
    make({record("Bolt", "A1"), record("Nut", "B2")});
    typeText(field_, QStringLiteral("nu"));
    QVERIFY(picker_->isOpen());
    QVERIFY(field_->hasFocus());
    delete field_;
    field_ = nullptr;
    picker_ = nullptr;
    QCoreApplication::processEvents();
    QVERIFY(picked_.isEmpty());
}

void GridSearchPickerTest::clickingTheFieldTogglesThePanel() {
    make({record("Bolt", "A1")});
    QTest::mouseClick(field_, Qt::LeftButton);
    QVERIFY(picker_->isOpen());
    QVERIFY(!picker_->filtering());
    QTest::mouseClick(field_, Qt::LeftButton);
    QVERIFY(!picker_->isOpen());
    // A click beside both closes it.
    QTest::mouseClick(field_, Qt::LeftButton);
    QVERIFY(picker_->isOpen());
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(5, 480));
    QVERIFY(!picker_->isOpen());
}

void GridSearchPickerTest::panelPlacements() {
    const struct {
        const char* name;
        QRect field;
        QSize overlay;
        int shown;
        QRect panel;
        int columns;
        bool above;
    } cases[] = {
        // Wide overlay: 640 wide, two columns; three rows + 58.
        {"wide", {600, 20, 300, 40}, {1000, 800}, 5, {260, 62, 640, 196}, 2, false},
        // Narrow overlay: 384 wide, one column, held inside the edges.
        {"narrow", {50, 20, 300, 40}, {400, 800}, 2, {8, 62, 384, 150}, 1, false},
        // Nothing shown: 44 + 58.
        {"empty", {600, 20, 300, 40}, {1000, 800}, 0, {260, 62, 640, 102}, 2, false},
        // Little room below, more above: upwards, never below 120 high.
        {"upwards", {600, 700, 300, 40}, {1000, 760}, 30, {260, 6, 640, 692}, 2, true},
        {"upwards-tight", {600, 90, 300, 40}, {1000, 140}, 30, {260, -32, 640, 120}, 2, true},
        // A field wider than 640 gives its own width.
        {"wide-field", {100, 20, 800, 40}, {1000, 800}, 1, {100, 62, 800, 104}, 2, false},
    };
    for (const auto& c : cases) {
        const GridSearchPicker::Placement p = GridSearchPicker::placement(c.field, c.overlay, c.shown);
        QVERIFY2(p.geometry == c.panel, c.name);
        QVERIFY2(p.columns == c.columns, c.name);
        QVERIFY2(p.above == c.above, c.name);
    }
}

void GridSearchPickerTest::theFieldKeepsTheFocusWhileOpen() {
    make({record("Bolt", "A1"), record("Nut", "B2")});
    typeText(field_, QStringLiteral("o"));
    QVERIFY(picker_->isOpen());
    QWidget* panel = picker_->panel();
    QVERIFY(!panel->isWindow());
    QCOMPARE(panel->parentWidget(), window_.get());
    QCOMPARE(QApplication::focusWidget(), field_);
    typeText(field_, QStringLiteral("l"));
    QCOMPARE(field_->text(), QStringLiteral("ol"));
    QCOMPARE(names(picker_->filtered()), QStringList{"Bolt"});
    // Directly below the field, right edges lined up.
    const QRect box(field_->mapTo(window_.get(), QPoint(0, 0)), field_->size());
    QCOMPARE(panel->geometry().top(), box.bottom() + 1 + 2);
}

void GridSearchPickerTest::galleryOfTheOpenPicker() {
    QVERIFY(Gallery::render(
                "grid-search-picker",
                [] {
                    auto page = std::make_unique<QWidget>();
                    page->setAutoFillBackground(true);
                    auto* field = new QLineEdit(QStringLiteral("ب"), page.get());
                    field->setGeometry(200, 16, 344, 36);
                    GridSearchPicker::Options options;
                    options.items = {record("بست", "1"), record("پیچ", "2"), record("مهره", "3"),
                                     record("واشر", "4"), record("بتن", "5")};
                    options.labelOf = nameOf;
                    options.searchTextOf = nameOf;
                    options.createLabel = QStringLiteral("افزودن کالای جدید");
                    options.createIcon = 0xE146;
                    options.accent = QColor(0xFF1565C0);
                    auto* picker = new GridSearchPicker(field, std::move(options));
                    page->resize(560, 300);
                    picker->open(false);
                    picker->moveRow(+1);
                    picker->moveRow(+1);
                    return page;
                },
                QSize(560, 300))
                .isEmpty());
}

QTEST_MAIN(GridSearchPickerTest)
#include "GridSearchPickerTest.moc"
