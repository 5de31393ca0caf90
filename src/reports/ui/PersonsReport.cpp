#include "reports/ui/PersonsReport.h"

#include "core/Database.h"
#include "core/DataController.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "persons/PersonMovements.h"
#include "persons/ui/PersonLedgerDialog.h"
#include "rates/ExchangeRates.h"
#include "rates/ui/CurrencyConversionBanner.h"
#include "reports/PersonBalances.h"
#include "reports/ui/ReportTablePrint.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/ThemeRules.h"

#include <QPointer>
#include <QVBoxLayout>
#include <string>
#include <unordered_map>

namespace {

constexpr QRgb kPersonsGroupTone = 0xFF604E94;
constexpr QRgb kPersonsOwedGreen = 0xFF388E3C;
constexpr QRgb kPersonsOwesRed = 0xFFD32F2F;

// A field of a viewed record in text form: a text as it is, a number as
// written, anything else (or nothing) empty.
QString personsViewText(JsonView value) {
    if (value.is_string()) {
        const std::string_view text = value.text();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    if (value.is_null() || value.is_structured()) return {};
    return QString::fromStdString(value.dump());
}

// The record behind a view as a Json: the controllers' own object when the
// view is over one, else a copy.
ReportCell personsDash() {
    return reportText(QStringLiteral("—"), {.colour = QColor::fromRgba(Database::grey400)});
}

// The lists whose change computes the rows again.
const QList<QString> kPersonsReportKeys = {
    QStringLiteral("PersonsList"),      QStringLiteral("PersonsGroup"),          QStringLiteral("AccSellFactorsList"),
    QStringLiteral("AccSellReturnFactorsList"), QStringLiteral("AccBuyFactorsList"), QStringLiteral("AccBuyReturnFactorsList"),
    QStringLiteral("ReceiptList"),      QStringLiteral("PaymentList")};

} // namespace

Json PersonsReportRow::toJson() const {
    Json record = person.is_object() ? person.toJson() : Json::object();
    record["_start"] = start;
    record["_sell"] = sell;
    record["_buy"] = buy;
    record["_receipt"] = receipt;
    record["_payment"] = payment;
    record["_balance"] = balance;
    return record;
}

PersonsReportBooks PersonsReportBooks::fromControllers() {
    PersonsReportBooks books;
    const auto keep = [&books](JsonHold hold) -> JsonView {
        books.kept.push_back(std::move(hold));
        return books.kept.back();
    };
    books.kept.reserve(2 + PersonMovements::sources.size());
    books.persons = keep(Database::personCTRL().view(QStringLiteral("PersonsList")));
    books.groups = keep(Database::personCTRL().view(QStringLiteral("PersonsGroup")));
    for (std::size_t i = 0; i < PersonMovements::sources.size(); ++i)
        books.movements[i] = keep(PersonMovements::sharedListOf(PersonMovements::sources[i]));
    return books;
}

QString PersonsReport::_personName(JsonView person) {
    return (personsViewText(person["Name"]) + QLatin1Char(' ') + personsViewText(person["Family"])).trimmed();
}

QString PersonsReport::_groupName(JsonView person, JsonView groups) {
    const JsonView tag = person["GroupTag"];
    if (!tag.is_string() || tag.text().empty() || !groups.is_object()) return {};
    return personsViewText(groups[tag.text()]["Name"]);
}

std::vector<PersonsReportRow> PersonsReport::_buildRows(const PersonsReportBooks& books, CurrencyConverter& converter,
                                                        const std::function<double(JsonView)>& balanceOf) {
    // Per person tag, the converted sum of each movement list.
    using Sums = std::array<Decimal, PersonMovements::sources.size()>;
    std::unordered_map<std::string, Sums> sums;
    for (std::size_t i = 0; i < PersonMovements::sources.size(); ++i) {
        const PersonMovements::Source& source = PersonMovements::sources[i];
        const JsonView list = books.movements[i];
        if (!list.is_array()) continue;
        for (const JsonView record : list) {
            // Bounced and voided cheques belong to nobody here, as in every balance.
            const QString tag = PersonMovements::personOf(source, record);
            if (tag.isEmpty()) continue;
            const Decimal amount =
                converter.dec(PersonMovements::amountOf(source, record), PersonMovements::unitOf(source, record));
            Decimal& sum = sums[tag.toStdString()][i];
            sum = sum + amount;
        }
    }

    std::vector<PersonsReportRow> rows;
    if (!books.persons.is_array()) return rows;
    rows.reserve(books.persons.size());
    const Sums none{};
    for (const JsonView person : books.persons) {
        if (!person.is_object()) continue;
        PersonsReportRow row;
        row.person = person;
        row.name = _personName(person);
        row.group = _groupName(person, books.groups);
        row.currency = converter.target();
        row.start = converter.convert(JsonFields::numberOf(person, "StartBalance", 0),
                                      JsonFields::textOf(person, "StartBalanceCurrency", QStringLiteral("IRT")));
        const auto found = sums.find(JsonFields::textOf(person, "Tag").toStdString());
        const Sums& s = found == sums.end() ? none : found->second;
        // sources: receipt, payment, sell, buy, sell return, buy return.
        row.receipt = s[0].toDouble();
        row.payment = s[1].toDouble();
        row.sell = (s[2] - s[4]).toDouble();
        row.buy = (s[3] - s[5]).toDouble();
        row.balance = balanceOf(person);
        rows.push_back(std::move(row));
    }
    return rows;
}

ReportCell PersonsReport::_amountCell(const QColor& colour, double amount) {
    if (amount == 0) return personsDash();
    return reportNumber(colour, amount, {.figure = true});
}

ReportCell PersonsReport::_balanceCell(const QColor& colour, double amount, const QString& currency) {
    if (DecimalMath::isSettledAmount(currency, amount)) return personsDash();
    return reportNumber(amount > 0 ? colour : QColor::fromRgba(kPersonsOwedGreen), std::abs(amount), {.figure = true});
}

ReportCell PersonsReport::_statusBadge(double balance, const QString& currency) {
    if (DecimalMath::isSettledAmount(currency, balance))
        return reportBadge(QStringLiteral("تسویه"), QColor::fromRgba(Database::grey600));
    if (balance > 0) return reportBadge(QStringLiteral("بدهکار"), QColor::fromRgba(kPersonsOwesRed));
    return reportBadge(QStringLiteral("بستانکار"), QColor::fromRgba(kPersonsOwedGreen));
}

std::vector<ReportColumn<PersonsReportRow>> PersonsReport::_columns() {
    using Row = PersonsReportRow;
    using Column = ReportColumn<Row>;
    const auto amount = [](const QString& label, double Row::*field, QRgb colour) {
        return Column{label, 130, [field](const Row& r) -> ReportSortKey { return r.*field; },
                      [field, colour](const Row& r) { return _amountCell(QColor::fromRgba(colour), r.*field); },
                      ReportAlign::centre, ReportCardRole::secondary};
    };
    std::vector<Column> columns;
    columns.push_back({QStringLiteral("نام و نام خانوادگی"), 190, [](const Row& r) -> ReportSortKey { return r.name; },
                       [](const Row& r) {
                           return reportText(r.name.isEmpty() ? QStringLiteral("—") : r.name,
                                             {.bold = true, .family = QStringLiteral("IRANSansXVF")});
                       },
                       ReportAlign::start, ReportCardRole::title});
    columns.push_back({QStringLiteral("گروه"), 110, [](const Row& r) -> ReportSortKey { return r.group; },
                       [](const Row& r) {
                           return r.group.isEmpty() ? personsDash()
                                                    : reportBadge(r.group, QColor::fromRgba(kPersonsGroupTone));
                       },
                       ReportAlign::centre, ReportCardRole::badge});
    columns.push_back({QStringLiteral("مانده اول دوره"), 130, [](const Row& r) -> ReportSortKey { return r.start; },
                       [](const Row& r) { return _balanceCell(QColor::fromRgba(0xFFE53935), r.start, r.currency); },
                       ReportAlign::centre, ReportCardRole::secondary});
    columns.push_back(amount(QStringLiteral("فروش"), &Row::sell, 0xFF009688));
    columns.push_back(amount(QStringLiteral("خرید"), &Row::buy, 0xFF1699BA));
    columns.push_back(amount(QStringLiteral("دریافتی"), &Row::receipt, kPersonsOwedGreen));
    columns.push_back(amount(QStringLiteral("پرداختی"), &Row::payment, 0xFFE64A19));
    columns.push_back({QStringLiteral("مانده"), 140, [](const Row& r) -> ReportSortKey { return r.balance; },
                       [](const Row& r) { return _balanceCell(QColor::fromRgba(kPersonsOwesRed), r.balance, r.currency); },
                       ReportAlign::centre, ReportCardRole::primary});
    columns.push_back({QStringLiteral("وضعیت"), 120, [](const Row& r) -> ReportSortKey { return r.balance; },
                       [](const Row& r) { return _statusBadge(r.balance, r.currency); }, ReportAlign::centre,
                       ReportCardRole::badge});
    return columns;
}

QCoro::Task<void> PersonsReport::_exportPdf(QWidget* context, std::vector<PersonsReportRow> rows) {
    if (rows.empty()) {
        ReportTablePrint::showNothingToPrint(context);
        co_return;
    }
    std::vector<Json> records;
    records.reserve(rows.size());
    for (const PersonsReportRow& row : rows) records.push_back(row.toJson());
    // The rows' views are not needed beyond this point: the copies go on.
    rows.clear();
    ReportTablePdfExport* exporter = ReportTablePdfExport::installed();
    // Installed at start; a page shown alone may have none.
    if (!exporter) co_return;
    QCoro::Task<void> exported = exporter->exportPersonsReport(context, std::move(records));
    co_await std::move(exported);
}

PersonsReport::PersonsReport(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PersonsReport"));
    setLayoutDirection(Qt::RightToLeft);
    m_index = std::make_unique<PersonBalanceIndex>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_reload.setSingleShot(true);
    m_reload.setInterval(0);
    connect(&m_reload, &QTimer::timeout, this, &PersonsReport::recompute);
    const auto follow = [this](DataController& controller) {
        connect(&controller, &DataController::changed, this, [this](const QString& key) {
            if (kPersonsReportKeys.contains(key)) m_reload.start();
        });
    };
    follow(Database::personCTRL());
    follow(Database::sellCTRL());
    follow(Database::buyCTRL());
    follow(Database::transferCTRL());
    if (ExchangeRateController* rates = ExchangeRates::_rateCtrl())
        connect(rates, &ExchangeRateController::changed, this, [this] { m_reload.start(); });
    recompute();
    layout->addWidget(m_screen);
}

PersonsReport::~PersonsReport() = default;

QWidget* PersonsReport::navigationContext() const {
    if (Navigator* navigator = PageKit::navigatorOf(this)) return navigator;
    return window();
}

PersonsReport::Screen::Config PersonsReport::config(std::vector<PersonsReportRow> rows) {
    Screen::Config c;
    c.title = QStringLiteral("گزارش اشخاص");
    c.icon = kIcon;
    c.accent = QColor::fromRgba(kAccent);
    c.rows = std::move(rows);
    c.columns = _columns();
    c.searchText = [](const PersonsReportRow& r) { return r.name + QLatin1Char(' ') + r.group; };
    c.onRowTap = [this](const PersonsReportRow& r) {
        PersonLedgerDialog::showPersonLedgerDialog(navigationContext(), r.person.toJson(), r.group);
    };
    c.onExport = [this](std::vector<PersonsReportRow> rows) {
        return _exportPdf(navigationContext(), std::move(rows));
    };
    if (m_converter.hasForeignConversion()) {
        const CurrencyConverter converter = m_converter;
        // The page follows the rates itself; the banner only shows them.
        c.banner = [converter](QWidget* parent) { return new CurrencyConversionBanner(converter, [] {}, parent); };
    }
    return c;
}

void PersonsReport::recompute() {
    ++m_builds;
    JsonHold persons = Database::personCTRL().view(QStringLiteral("PersonsList"));
    CurrencyConverter converter = ExchangeRates::reportConverter();
    // The balances convert with a converter of their own: the banner counts
    // each amount once, through the columns.
    CurrencyConverter forBalances = converter;
    PersonsReportBooks books = PersonsReportBooks::fromControllers();
    books.persons = persons;
    std::vector<PersonsReportRow> rows =
        _buildRows(books, converter, [this, &forBalances](JsonView person) { return m_index->balance(person, forBalances); });
    m_converter = converter;
    Screen::Config next = config(std::move(rows));
    if (m_screen)
        m_screen->setConfig(std::move(next));
    else
        m_screen = new Screen(std::move(next), this);
    // The old rows are gone from the screen: their list may go.
    m_persons = std::move(persons);
}

#include "moc_PersonsReport.cpp"
