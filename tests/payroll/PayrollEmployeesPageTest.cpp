// The employees page and the employee dialog over books in a temporary
// folder: the empty state, inactive employees and the chip, tile captions and
// amounts, the grid's columns, the person picker's search, a new employee's
// dialog with its estimate, the mode switch, an unchanged save keeping a
// stored fraction, a refused save that keeps the dialog open, a dialog whose
// person is gone, removal after the question, and the person's full name
// through the dialog, the tile, the month's run and the printed payslip.
#include "PayrollPagesHarness.h"

#include "core/AmountText.h"
#include "payroll/ui/EmployeeDialog.h"
#include "payroll/ui/PayrollEmployeesPage.h"
#include "payroll/ui/PayrollFields.h"
#include "payroll/ui/PayrollRunPage.h"
#include "payroll/ui/PayrollRunRows.h"
#include "payroll/ui/PayslipExport.h"
#include "support/TypeText.h"
#include "widgets/AppTheme.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/LedgerStat.h"
#include "widgets/ReportLine.h"
#include "widgets/SwitchToggle.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QAbstractScrollArea>
#include <QtTest>

namespace PayrollStaffTesting {

QString staffStat(const QWidget* page, const QString& label) {
    for (LedgerStat* stat : PayrollPagesHarness::allShown<LedgerStat>(page))
        if (stat->label() == label) return stat->value();
    return QStringLiteral("<none>");
}

_EmployeeDialog* staffDialog() {
    for (AppDialogWindow* open : PayrollPagesHarness::dialogs())
        if (auto* dialog = open->findChild<_EmployeeDialog*>()) return dialog;
    return nullptr;
}

// The open dialog that is not the employee dialog (the question).
AppDialogWindow* staffQuestion() {
    for (AppDialogWindow* open : PayrollPagesHarness::dialogs())
        if (!open->findChild<_EmployeeDialog*>()) return open;
    return nullptr;
}

void staffPress(const QString& name) {
    auto* button = staffDialog()->findChild<QAbstractButton*>(name);
    QVERIFY2(button, qPrintable(name));
    button->click();
    PayrollPagesHarness::settle();
}

bool staffSwitchOn(const QWidget* dialog, const QString& title) {
    for (QWidget* row : PayrollPagesHarness::allShown<QWidget>(dialog, QStringLiteral("employeeSwitch")))
        if (row->property("switchTitle").toString() == title)
            return row->findChild<SwitchToggle*>(QStringLiteral("switchToggle"))->isOn();
    return false;
}

// Keeps what the run page would print; writes nothing.
class StaffSlipRecorder final : public PayslipPdfExport {
  public:
    QList<PayslipExportRequest> calls;
    QCoro::Task<void> exportPayslips(QWidget*, PayslipExportRequest request) override {
        calls.append(request);
        co_return;
    }
};

} // namespace PayrollStaffTesting

using namespace PayrollStaffTesting;

class PayrollEmployeesPageTest : public QObject {
    Q_OBJECT
  private slots:
    void withoutPersonsTheEmptyStateAndTheMessage_data();
    void withoutPersonsTheEmptyStateAndTheMessage();
    void inactiveEmployeesAndTheFigures();
    void badgesDrawTheirIcons();
    void gridColumns_data();
    void gridColumns();
    void pickerSearch_data();
    void pickerSearch();
    void newEmployeeDialogAndEstimate();
    void thePickerScrollsItsListOnly_data();
    void thePickerScrollsItsListOnly();
    void childrenStepsKeepTheScroll();
    void modeSwitchTogglesInsuranceAndTax();
    void unchangedSaveKeepsTheStoredAmount();
    void refusedSaveKeepsTheDialog();
    void personGoneSaysNothingWasStored();
    void removeAsksFirst();
    void fullNameEverywhere_data();
    void fullNameEverywhere();
    void screens();
};

void PayrollEmployeesPageTest::withoutPersonsTheEmptyStateAndTheMessage_data() {
    QTest::addColumn<bool>("onePersonEmployed");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("neverSays");
    // With no person at all, there is nobody to be employed yet; with every
    // person employed, the others are.
    QTest::newRow("no persons") << false << QStringLiteral("هنوز شخصی ثبت نشده")
                                << QStringLiteral("از قبل کارمند");
    QTest::newRow("all employed") << true << QStringLiteral("همه اشخاص ثبت‌شده از قبل کارمند هستند")
                                  << QStringLiteral("هنوز شخصی ثبت نشده");
}

void PayrollEmployeesPageTest::withoutPersonsTheEmptyStateAndTheMessage() {
    QFETCH(bool, onePersonEmployed);
    QFETCH(QString, says);
    QFETCH(QString, neverSays);
    PayrollPagesHarness h;
    if (onePersonEmployed) h.setPersons(Json::array({h.person("P1", "Ali", h.employee("P1", "Ali", 0))}));
    auto* page = h.open(new PayrollEmployeesPage);
    QAbstractButton* add = onePersonEmployed
                               ? h.shown<QAbstractButton>(page, "payroll-add-employee")
                               : h.shown<EmptyStateCard>(page, "payroll-employees-empty")->actionButton();
    QVERIFY(add);
    add->click();
    h.settle();
    QVERIFY(h.topDialog());
    QVERIFY(h.texts(h.topDialog()).contains(QStringLiteral("شخصی برای افزودن نیست")));
    const QString shown = h.texts(h.topDialog()).join(QLatin1Char('|'));
    QVERIFY2(shown.contains(says) && !shown.contains(neverSays), qPrintable(shown));
    QVERIFY(h.pressInDialog(QStringLiteral("noCandidateClose")));
    QTRY_VERIFY(!h.topDialog());
}

void PayrollEmployeesPageTest::inactiveEmployeesAndTheFigures() {
    PayrollPagesHarness h;
    h.setRates(1403, 0);
    EmployeeProfile fixedZero = h.employee("P2", "Bita", 0, PayrollMode::fixed, false);
    h.setPersons(Json::array({h.person("P1", "Ali", h.employee("P1", "Ali", 0, PayrollMode::formula, false)),
                              h.person("P2", "Bita", fixedZero)}));
    auto* page = h.open(new PayrollEmployeesPage);
    QCOMPARE(staffStat(page, QStringLiteral("کارکنان فعال")), QStringLiteral("۰"));
    QCOMPARE(staffStat(page, QStringLiteral("غیرفعال")), QStringLiteral("۲"));
    QCOMPARE(staffStat(page, QStringLiteral("جمع حقوق پایه ماهانه")), QStringLiteral("۰"));
    QCOMPARE(h.shown<TextBlock>(page, "employeesHeading")->text(), QStringLiteral("کارکنان فعال"));
    QVERIFY(h.shown(page, "employeesNone"));
    h.shown<QAbstractButton>(page, "payroll-show-inactive")->click();
    h.settle();
    QCOMPARE(h.shown<TextBlock>(page, "employeesHeading")->text(), QStringLiteral("همه کارکنان"));
    QWidget* ali = h.shown(page, "payroll-employee-P1");
    QVERIFY(ali);
    auto* faded = qobject_cast<QGraphicsOpacityEffect*>(ali->graphicsEffect());
    QVERIFY(faded);
    QCOMPARE(faded->opacity(), 0.7);
    QCOMPARE(ali->findChild<TextBlock*>(QStringLiteral("employeeCaption"))->text(), QStringLiteral("حقوق پایه — حداقل حقوق"));
    QCOMPARE(ali->findChild<TextBlock*>(QStringLiteral("employeeBase"))->text(), QStringLiteral("—"));
    QWidget* bita = h.shown(page, "payroll-employee-P2");
    QCOMPARE(bita->findChild<TextBlock*>(QStringLiteral("employeeCaption"))->text(), QStringLiteral("مبلغ ثابت ماهانه"));
    QCOMPARE(bita->findChild<TextBlock*>(QStringLiteral("employeeBase"))->text(), QStringLiteral("—"));
    // Once the year has a minimum wage, the formula employee shows it plus seniority.
    h.setRates(1403, 10'000'000);
    EmployeeProfile withSeniority = h.employee("P1", "Ali", 0);
    withSeniority.seniorityPay = 500'000;
    h.setPersons(Json::array({h.person("P1", "Ali", withSeniority), h.person("P2", "Bita", fixedZero)}));
    h.settle();
    QCOMPARE(h.shown(page, "payroll-employee-P1")->findChild<TextBlock*>(QStringLiteral("employeeBase"))->text(),
             QStringLiteral("۱۰,۵۰۰,۰۰۰"));
    QCOMPARE(staffStat(page, QStringLiteral("جمع حقوق پایه ماهانه")), QStringLiteral("۱۰,۵۰۰,۰۰۰"));
    QCOMPARE(staffStat(page, QStringLiteral("غیرفعال")), QStringLiteral("۱"));
}

// Every badge of a tile (mode, inactive, children, uninsured, untaxed)
// draws a glyph the icon font has, never the missing-glyph box.
void PayrollEmployeesPageTest::badgesDrawTheirIcons() {
    PayrollPagesHarness h;
    h.setRates(1403, 10'000'000);
    EmployeeProfile family = h.employee("P1", "Ali", 0);
    family.children = 2;
    family.insured = false;
    family.taxable = false;
    h.setPersons(Json::array({h.person("P1", "Ali", family),
                              h.person("P2", "Bita", h.employee("P2", "Bita", 5'000'000, PayrollMode::fixed, false))}));
    auto* page = h.open(new PayrollEmployeesPage);
    h.shown<QAbstractButton>(page, "payroll-show-inactive")->click();
    h.settle();
    QVERIFY(h.allShown<LedgerBadge>(page).size() >= 6);
    QCOMPARE(h.badgesWithoutGlyph(page), QStringList());
}

void PayrollEmployeesPageTest::gridColumns_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("691") << 691 << 1;
    QTest::newRow("692") << 692 << 2;
    QTest::newRow("1043") << 1043 << 2;
    QTest::newRow("1044") << 1044 << 3;
    QTest::newRow("1200") << 1200 << 3;
}

void PayrollEmployeesPageTest::gridColumns() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QCOMPARE(PayrollEmployeesPage::tileColumns(width), columns);
}

void PayrollEmployeesPageTest::pickerSearch_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("family name") << QStringLiteral("Karimi") << QStringList{"P1"};
    QTest::newRow("name and family") << QStringLiteral("Sara Karimi") << QStringList{"P1"};
    QTest::newRow("blanks around") << QStringLiteral("  Reza ") << QStringList{"P2"};
    QTest::newRow("persian digits find latin ones") << QStringLiteral("۷") << QStringList{"P2"};
    QTest::newRow("nothing") << QStringLiteral("zz") << QStringList{};
    QTest::newRow("empty lists all") << QString() << QStringList{"P1", "P2"};
}

void PayrollEmployeesPageTest::pickerSearch() {
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    const Json candidates = Json::array({PayrollPagesHarness::person("P1", "Sara", std::nullopt, "Karimi"),
                                         PayrollPagesHarness::person("P2", "Reza 7", std::nullopt)});
    QStringList tags;
    for (const Json& person : PayrollEmployeesPage::matchingPersons(candidates, query))
        tags << QString::fromStdString(person["Tag"].get<std::string>());
    QCOMPARE(tags, found);
}

void PayrollEmployeesPageTest::thePickerScrollsItsListOnly_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("1280") << 1280 << 800;
    QTest::newRow("1024") << 1024 << 768;
    QTest::newRow("420") << 420 << 800;
    QTest::newRow("low") << 1024 << 520;
}

// Many persons to pick from: the list scrolls, the dialog's body never does
// (no scroll bar inside a scroll bar), and the list keeps room for rows.
void PayrollEmployeesPageTest::thePickerScrollsItsListOnly() {
    QFETCH(int, width);
    QFETCH(int, height);
    PayrollPagesHarness h;
    h.setRates(1403, 10'000'000);
    Json persons = Json::array();
    for (int i = 0; i < 30; ++i) {
        const std::string tag = "P" + std::to_string(i);
        const std::string name = "Person " + std::to_string(i);
        persons.push_back(h.person(tag.c_str(), name.c_str(), std::nullopt));
    }
    h.setPersons(std::move(persons));
    auto* page = h.open(new PayrollEmployeesPage, width);
    h.window->resize(width, height);
    h.settle();
    h.shown<QAbstractButton>(page, "payroll-add-employee")->click();
    h.settle();
    QTRY_VERIFY(h.topDialog());
    h.settle();
    QWidget* picker = h.topDialog()->findChild<QWidget*>(QStringLiteral("personPicker"));
    QVERIFY(picker);
    QStringList scrolling;
    for (QAbstractScrollArea* area : h.topDialog()->findChildren<QAbstractScrollArea*>())
        if (area->verticalScrollBar()->isVisible()) scrolling << area->objectName();
    QCOMPARE(scrolling, QStringList{QStringLiteral("pickerList")});
    QVERIFY(picker->findChild<QWidget*>(QStringLiteral("pickerList"))->height() >= 140);
    h.pressInDialog(QStringLiteral("pickerCancel"));
}

void PayrollEmployeesPageTest::newEmployeeDialogAndEstimate() {
    PayrollPagesHarness h;
    h.setRates(1403, 10'000'000);
    h.setPersons(Json::array({h.person("P1", "Sara", std::nullopt, "Karimi")}));
    auto* page = h.open(new PayrollEmployeesPage);
    h.shown<QAbstractButton>(page, "payroll-add-employee")->click();
    h.settle();
    QTRY_VERIFY(h.topDialog());
    auto* search = h.topDialog()->findChild<QLineEdit*>(QStringLiteral("personSearch"));
    typeText(search, QStringLiteral("Kar"));
    h.settle();
    QCOMPARE(h.allShown<QWidget>(h.topDialog(), "pickerRow").size(), 1);
    h.allShown<QAbstractButton>(h.topDialog(), "pickerRow").first()->click();
    h.settle();
    QTRY_VERIFY(staffDialog());
    _EmployeeDialog* dialog = staffDialog();
    QVERIFY(dialog->isNew());
    QVERIFY(h.texts(dialog).contains(QStringLiteral("کارمند جدید — Sara Karimi")));
    QVERIFY(!h.shown(dialog, "employee-remove"));
    QVERIFY(staffSwitchOn(dialog, QStringLiteral("کسر بیمه تأمین اجتماعی")));
    QVERIFY(staffSwitchOn(dialog, QStringLiteral("کسر مالیات حقوق")));
    const std::optional<Payslip> slip = dialog->estimate();
    QVERIFY(slip);
    QCOMPARE(slip->earnings.front().amount, 10'000'000.0);
    QVERIFY(h.shown(dialog, "employeeEstimate"));
    // Typing the base moves the estimate.
    typeText(dialog->baseField()->lineEdit(), QStringLiteral("۱۲۵۰۰۰۰۰"));
    h.settle();
    QCOMPARE(dialog->baseField()->text(), QStringLiteral("12,500,000"));
    QCOMPARE(dialog->estimate()->earnings.front().amount, 12'500'000.0);
    // Cancelling stores nothing.
    QVERIFY((staffPress(QStringLiteral("employee-cancel")), true));
    QTRY_VERIFY(!h.topDialog());
    QVERIFY(PayrollService::payrollEmployees(false).empty());
}

// The children's steps lie far down the form: each press keeps the form
// where it was, the count it changed in view.
void PayrollEmployeesPageTest::childrenStepsKeepTheScroll() {
    PayrollPagesHarness h;
    h.setRates(1403, 10'000'000);
    h.setPersons(Json::array({h.person("P1", "Sara", h.employee("P1", "Sara", 20'000'000))}));
    auto* page = h.open(new PayrollEmployeesPage, 420);
    h.shown<QAbstractButton>(page, "payroll-employee-P1")->click();
    h.settle();
    QTRY_VERIFY(staffDialog());
    _EmployeeDialog* dialog = staffDialog();
    QScrollArea* scroll = nullptr;
    for (QScrollArea* area : dialog->findChildren<QScrollArea*>())
        if (area->widget() && area->widget()->objectName() == QStringLiteral("employeeBody")) scroll = area;
    QVERIFY(scroll);
    const auto plus = [dialog] { return PayrollPagesHarness::shown<QAbstractButton>(dialog, "childrenPlus"); };
    QVERIFY(plus());
    scroll->ensureWidgetVisible(plus());
    h.settle();
    const int kept = scroll->verticalScrollBar()->value();
    QVERIFY2(kept > 0, "the form fits without scrolling: the case tells nothing");
    for (const int children : {1, 2}) {
        plus()->click();
        h.settle();
        QCOMPARE(dialog->_profile().children, children);
        QCOMPARE(scroll->verticalScrollBar()->value(), kept);
        auto* count = PayrollPagesHarness::shown<QWidget>(dialog, "childrenCount");
        QVERIFY(count);
        const QRect inView(count->mapTo(scroll->viewport(), QPoint(0, 0)), count->size());
        QVERIFY2(scroll->viewport()->rect().contains(inView), "the changed count is out of view");
    }
}

void PayrollEmployeesPageTest::modeSwitchTogglesInsuranceAndTax() {
    PayrollPagesHarness h;
    h.setRates(1403, 0);
    EmployeeProfile profile = h.employee("P1", "Sara", 20'000'000);
    profile.insuranceNumber = QStringLiteral("123");
    h.setPersons(Json::array({h.person("P1", "Sara", profile)}));
    _EmployeeDialog dialog(profile, false);
    dialog.resize(560, 700);
    dialog.show();
    QVERIFY(!dialog.estimate()); // no minimum wage, formula mode
    dialog.setMode(PayrollMode::fixed);
    QVERIFY(!staffSwitchOn(&dialog, QStringLiteral("کسر بیمه تأمین اجتماعی")));
    QVERIFY(!staffSwitchOn(&dialog, QStringLiteral("کسر مالیات حقوق")));
    QVERIFY(!PayrollPagesHarness::shown(&dialog, "employee-insuranceNumber"));
    const std::optional<Payslip> slip = dialog.estimate();
    QVERIFY(slip);
    QCOMPARE(slip->earnings.size(), std::size_t(1));
    QCOMPARE(slip->gross(), 20'000'000.0);
    QCOMPARE(slip->netPay(), 20'000'000.0);
    QCOMPARE(slip->employerCost(), 20'000'000.0);
    QCOMPARE(dialog._profile().insuranceNumber, QStringLiteral("123"));
    dialog.setMode(PayrollMode::formula);
    QVERIFY(staffSwitchOn(&dialog, QStringLiteral("کسر بیمه تأمین اجتماعی")));
    QVERIFY(PayrollPagesHarness::shown<QLineEdit>(&dialog, "employee-insuranceNumber"));
    QCOMPARE(PayrollPagesHarness::shown<QLineEdit>(&dialog, "employee-insuranceNumber")->text(), QStringLiteral("123"));
}

void PayrollEmployeesPageTest::unchangedSaveKeepsTheStoredAmount() {
    PayrollPagesHarness h;
    h.setRates(1403, 10'000'000);
    EmployeeProfile profile = h.employee("P1", "Sara", 12'345'678.5);
    profile.seniorityPay = 7.25;
    h.setPersons(Json::array({h.person("P1", "Sara", profile)}));
    auto* page = h.open(new PayrollEmployeesPage);
    h.shown<QAbstractButton>(page, "payroll-employee-P1")->click();
    QTRY_VERIFY(staffDialog());
    QCOMPARE(staffDialog()->baseField()->text(), QStringLiteral("12,345,678.5"));
    QVERIFY((staffPress(QStringLiteral("employee-save")), true));
    QTRY_VERIFY(!h.topDialog());
    const std::optional<EmployeeProfile> stored = PayrollService::employeeProfile(QStringLiteral("P1"));
    QVERIFY(stored);
    QCOMPARE(stored->baseSalary, 12'345'678.5);
    QCOMPARE(stored->seniorityPay, 7.25);
}

void PayrollEmployeesPageTest::refusedSaveKeepsTheDialog() {
    PayrollPagesHarness h;
    h.useServer();
    h.setRates(1403, 10'000'000);
    h.setPersons(Json::array({h.person("P1", "Sara", h.employee("P1", "Sara", 20'000'000))}));
    h.makeReadOnly(Database::personCTRL());
    auto* page = h.open(new PayrollEmployeesPage);
    h.shown<QAbstractButton>(page, "payroll-employee-P1")->click();
    QTRY_VERIFY(staffDialog());
    typeText(staffDialog()->baseField()->lineEdit(), QStringLiteral("5"));
    const QString typed = staffDialog()->baseField()->text();
    QVERIFY((staffPress(QStringLiteral("employee-save")), true));
    QTRY_COMPARE(h.toastCaption(), QStringLiteral("ذخیره نشد"));
    QVERIFY(staffDialog());
    QCOMPARE(staffDialog()->baseField()->text(), typed);
}

void PayrollEmployeesPageTest::personGoneSaysNothingWasStored() {
    PayrollPagesHarness h;
    h.setPersons(Json::array({h.person("P1", "Sara", h.employee("P1", "Sara", 20'000'000))}));
    auto* page = h.open(new PayrollEmployeesPage);
    h.shown<QAbstractButton>(page, "payroll-employee-P1")->click();
    QTRY_VERIFY(staffDialog());
    h.setPersons(Json::array());
    QVERIFY((staffPress(QStringLiteral("employee-save")), true));
    QTRY_VERIFY(!h.topDialog());
    QCOMPARE(h.toastCaption(), QStringLiteral("ذخیره نشد"));
    QVERIFY(h.persons().empty());
}

void PayrollEmployeesPageTest::removeAsksFirst() {
    PayrollPagesHarness h;
    h.setPersons(Json::array({h.person("P1", "Sara", h.employee("P1", "Sara", 20'000'000))}));
    auto* page = h.open(new PayrollEmployeesPage);
    h.shown<QAbstractButton>(page, "payroll-employee-P1")->click();
    QTRY_VERIFY(staffDialog());
    staffPress(QStringLiteral("employee-remove"));
    QTRY_VERIFY(staffQuestion());
    // Declined: the profile stays and the dialog with it.
    staffQuestion()->reject();
    QTRY_VERIFY(!staffQuestion());
    QVERIFY(staffDialog());
    QVERIFY(PayrollService::employeeProfile(QStringLiteral("P1")));
    staffPress(QStringLiteral("employee-remove"));
    QTRY_VERIFY(staffQuestion());
    bool pressed = false;
    for (QPushButton* button : staffQuestion()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("حذف از کارکنان")) {
            button->click();
            pressed = true;
            break;
        }
    QVERIFY(pressed);
    QTRY_VERIFY(h.dialogs().isEmpty());
    QVERIFY(!PayrollService::employeeProfile(QStringLiteral("P1")));
    QCOMPARE(h.persons().size(), std::size_t(1));
    QTRY_VERIFY(h.shown(page, "payroll-employees-empty"));
}

void PayrollEmployeesPageTest::fullNameEverywhere_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("shown");
    QTest::newRow("first name only") << QStringLiteral("رضا") << QString() << QStringLiteral("رضا");
    QTest::newRow("family name only") << QString() << QStringLiteral("کریمی") << QStringLiteral("کریمی");
    QTest::newRow("both") << QStringLiteral("رضا") << QStringLiteral("کریمی") << QStringLiteral("رضا کریمی");
}

void PayrollEmployeesPageTest::fullNameEverywhere() {
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(QString, shown);
    PayrollPagesHarness h;
    h.setRates(1403, 10'000'000);
    Json person = Json::object();
    person["Tag"] = "P1";
    person["Name"] = name.toStdString();
    person["Family"] = family.toStdString();
    h.setPersons(Json::array({person}));

    auto* page = h.open(new PayrollEmployeesPage);
    h.shown<QAbstractButton>(page, "payroll-add-employee")->click();
    QTRY_VERIFY(h.topDialog());
    h.allShown<QAbstractButton>(h.topDialog(), "pickerRow").first()->click();
    QTRY_VERIFY(staffDialog());
    QVERIFY2(h.texts(staffDialog()).contains(QStringLiteral("کارمند جدید — ") + shown),
             qPrintable(h.texts(staffDialog()).join(QLatin1Char('|'))));
    QVERIFY((staffPress(QStringLiteral("employee-save")), true));
    QTRY_VERIFY(!h.topDialog());

    QTRY_VERIFY(h.shown(page, "payroll-employee-P1"));
    QWidget* tile = h.shown(page, "payroll-employee-P1");
    QCOMPARE(tile->findChild<TextBlock*>(QStringLiteral("employeeName"))->text(), shown);
    QCOMPARE(tile->findChild<QWidget*>(QStringLiteral("staffAvatar"))->property("letter").toString(),
             QString(shown.at(0)));

    StaffSlipRecorder recorder;
    PayslipPdfExport::install(&recorder);
    auto* run = h.open(new PayrollRunPage(1403, 7));
    PayrollEmployeeRow* row = run->rows()->row(QStringLiteral("P1"));
    QVERIFY(row);
    QCOMPARE(row->nameText()->text(), shown);
    run->rows()->toggleRow(QStringLiteral("P1"));
    h.settle();
    run->rows()->row(QStringLiteral("P1"))->payslipButton()->click();
    QTRY_COMPARE(recorder.calls.size(), 1);
    PayslipPdfExport::install(nullptr);
    QVERIFY(recorder.calls[0].only);
    QCOMPARE(recorder.calls[0].only->personName, shown);
}

// The employees page and the employee dialog with its estimate, both themes.
void PayrollEmployeesPageTest::screens() {
    PayrollPagesHarness h;
    h.setRates(1403, 10'000'000);
    EmployeeProfile ali = h.employee("P1", "علی رضایی", 14'000'000);
    ali.jobTitle = QStringLiteral("انباردار");
    ali.children = 2; // the badges with their icons: "محاسبه کامل", "۲ فرزند", "مبلغ ثابت"
    Json persons = Json::array({h.person("P1", "علی رضایی", ali),
                                h.person("P2", "سارا کریمی", h.employee("P2", "سارا کریمی", 9'500'000, PayrollMode::fixed)),
                                h.person("P3", "رضا احمدی", std::nullopt)});
    // Persons enough that the picker's list scrolls, alone.
    for (int i = 0; i < 12; ++i) {
        const std::string tag = "Q" + std::to_string(i);
        const QByteArray name = (QStringLiteral("مشتری ") + AmountText::localizeDigits(QString::number(i + 1))).toUtf8();
        persons.push_back(h.person(tag.c_str(), name.constData(), std::nullopt));
    }
    h.setPersons(std::move(persons));
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        auto* page = h.open(new PayrollEmployeesPage, 1100);
        h.window->resize(1100, 900);
        h.settle();
        h.savePicture(QStringLiteral("payroll-employees-page"), dark);
        auto* card = h.shown<QAbstractButton>(page, "payroll-employee-P1");
        QVERIFY(card);
        card->click();
        h.settle();
        QTRY_VERIFY(staffDialog());
        h.settle();
        h.savePicture(QStringLiteral("payroll-employee-dialog"), dark, h.topDialog());
        staffPress(QStringLiteral("employee-cancel"));
        QTRY_VERIFY(!h.topDialog());
        h.shown<QAbstractButton>(page, "payroll-add-employee")->click();
        h.settle();
        QTRY_VERIFY(h.topDialog());
        h.settle();
        h.savePicture(QStringLiteral("payroll-person-picker"), dark, h.topDialog());
        h.pressInDialog(QStringLiteral("pickerCancel"));
        QTRY_VERIFY(!h.topDialog());
        h.nav->pop();
        h.settle();
    }
    AppTheme::setDarkMode(false);
}

QTEST_MAIN(PayrollEmployeesPageTest)
#include "PayrollEmployeesPageTest.moc"
