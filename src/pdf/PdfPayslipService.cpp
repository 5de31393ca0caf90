#include "pdf/PdfPayslipService.h"

#include "core/AmountText.h"
#include "core/DataController.h"
#include "core/Database.h"
#include "core/Units.h"
#include "payroll/PayrollService.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfWriter.h"
#include "platform/Clock.h"
#include "storage/Jalali.h"

#include <algorithm>
#include <array>

namespace {

const QColor kSlipWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kSlipBorder = QColor::fromRgba(0xFFBDBDBD);
const QColor kSlipLabel = QColor::fromRgba(0xFF616161);

constexpr double kSlipPageMargin = 24;
constexpr double kSlipListMargin = 18;
constexpr double kSlipDateSpace = 90;

struct SlipPiece {
    std::shared_ptr<const PdfShapedText> shaped;
    PdfTextStyle style;
    double height() const { return shaped ? shaped->height : 0; }
};

PdfTextStyle slipStyle(PdfWeight weight, double size, const QColor& color, PdfAlign align = PdfAlign::Right,
                       bool ltr = false) {
    PdfTextStyle s = PdfTextStyle::of(weight, size, color, align);
    s.ltr = ltr;
    return s;
}

// A text in its natural width (at most `limit`).
SlipPiece slipPiece(PdfDocument& doc, const QString& text, const PdfTextStyle& style, double limit) {
    const double natural = PdfText::measure(text, style.weight, style.size, style.ltr) + 1;
    return {doc.shape(text, style, std::max(1.0, std::min(limit, natural))), style};
}

double slipWidthOf(const SlipPiece& p) {
    return p.shaped ? p.shaped->width : 0;
}

void slipPlace(PdfDocument& doc, int page, const SlipPiece& p, double x, double y) {
    if (p.shaped) doc.addShaped(page, QPointF(x, y), p.shaped, p.style);
}

QString slipToday() {
    const JalaliDate today = Jalali::fromGregorian(Clock::current().nowLocal().date());
    return QStringLiteral("%1/%2/%3")
        .arg(today.year, 4, 10, QLatin1Char('0'))
        .arg(today.month, 2, 10, QLatin1Char('0'))
        .arg(today.day, 2, 10, QLatin1Char('0'));
}

QString slipOrDash(const QString& text) {
    return text.trimmed().isEmpty() ? QStringLiteral("-") : text;
}

// A stored profile value as text: texts as they are, numbers as written.
QString slipProfileText(JsonView value) {
    if (value.is_string()) return QString::fromUtf8(value.text().data(), qsizetype(value.text().size()));
    if (value.is_number()) return QString::fromStdString(value.toJson().dump());
    return {};
}

// Reads the payroll profile the books keep in the person record's "Payroll"
// map, until the payroll service offers it to the documents' callers.
std::optional<PayslipProfileTexts> slipStoredProfile(JsonView person) {
    const JsonView profile = person["Payroll"];
    if (!profile.is_object()) return std::nullopt;
    return PayslipProfileTexts{slipProfileText(profile["NationalId"]),
                               slipProfileText(profile["InsuranceNumber"]),
                               slipProfileText(profile["EmploymentDate"])};
}

struct SlipEntry {
    QString label;
    QString amount;
};

} // namespace

PdfPayslipService::PdfPayslipService(const PayrollRun& run, std::optional<std::vector<Payslip>> payslips,
                                     PayslipDocument document, const PdfPageFormat& size, bool landscape,
                                     bool colorMode, PayslipProfiles profiles)
    : m_run(run), m_document(document), m_size(size), m_landscape(landscape), m_color(colorMode),
      m_profiles(std::move(profiles)) {
    // The list always covers the whole month.
    m_payslips = document == PayslipDocument::summary || !payslips ? run.payslips : std::move(*payslips);
}

QString PdfPayslipService::_fmt(const Decimal& value) {
    return AmountText::formatWhole(DecimalMath::decRoundTo(value, Decimal::fromInt(1)));
}

QString PdfPayslipService::_fmt(double value) {
    return _fmt(DecimalMath::decOf(value));
}

QString PdfPayslipService::_currencyName(const PayrollRun& run) {
    return Database::moneyUnitName(run.currency);
}

QColor PdfPayslipService::_accent(bool colorMode) {
    return QColor::fromRgba(colorMode ? 0xFF604E94 : 0xFF616161);
}

QColor PdfPayslipService::_tint(bool colorMode) {
    return QColor::fromRgba(colorMode ? 0xFFF1EEF9 : 0xFFEEEEEE);
}

PayslipProfiles PdfPayslipService::profilesOf(JsonView persons, const PayrollRun& run) {
    PayslipProfiles profiles;
    for (const Payslip& slip : run.payslips) {
        if (profiles.contains(slip.personTag)) continue;
        const std::string tag = slip.personTag.toStdString();
        for (const JsonView person : persons) {
            if (!person.is_object() || person["Tag"].text() != tag) continue;
            // The first employee of that tag, as the payroll finds it.
            if (std::optional<PayslipProfileTexts> profile = slipStoredProfile(person)) {
                profiles.emplace(slip.personTag, std::move(*profile));
                break;
            }
        }
    }
    return profiles;
}

PayslipProfiles PdfPayslipService::profilesOf(const PayrollRun& run) {
    return profilesOf(Database::personCTRL().view(QStringLiteral("PersonsList")), run);
}

double PdfPayslipService::header(PdfDocument& doc, int page, double left, double width, double top,
                                 const QString& title) const {
    const QColor accent = _accent(m_color);
    const SlipPiece date = slipPiece(doc, QStringLiteral("تاریخ چاپ: ") + slipToday(),
                                     slipStyle(PdfWeight::Regular, 9, Qt::black, PdfAlign::Left), width / 3);
    const double titleWidth = std::max(20.0, width - slipWidthOf(date) - kSlipDateSpace);
    const SlipPiece heading{
        doc.shape(title, slipStyle(PdfWeight::Bold, 15, accent, PdfAlign::Center), titleWidth),
        slipStyle(PdfWeight::Bold, 15, accent, PdfAlign::Center)};
    const double rowHeight = std::max(date.height(), heading.height());
    slipPlace(doc, page, date, left, top + (rowHeight - date.height()) / 2);
    slipPlace(doc, page, heading, left + slipWidthOf(date), top + (rowHeight - heading.height()) / 2);
    double y = top + rowHeight + 4;
    const PdfTextStyle periodStyle = slipStyle(PdfWeight::Bold, 11, Qt::black, PdfAlign::Center);
    y += doc.addText(page, QPointF(left, y), width, QStringLiteral("دوره: ") + m_run.periodLabel(),
                     periodStyle);
    y += 4;
    doc.addRule(page, QRectF(left, y, width, 1), accent);
    return y + 1 - top;
}

void PdfPayslipService::emptyPage(PdfDocument& doc) const {
    const int page = doc.addPage();
    const PdfPageFormat& f = doc.format();
    const double width = f.width - f.left - f.right;
    const PdfTextStyle style = slipStyle(PdfWeight::Regular, 12, Qt::black, PdfAlign::Center);
    auto shaped = doc.shape(QStringLiteral("در این دوره کارمندی ثبت نشده است."), style, width);
    const double middle = f.top + (f.height - f.top - f.bottom) / 2;
    doc.addShaped(page, QPointF(f.left, middle - shaped->height / 2), shaped, style);
}

void PdfPayslipService::payslipPage(PdfDocument& doc, int page, const Payslip& slip) const {
    const PdfPageFormat& f = doc.format();
    const double left = f.left, width = f.width - f.left - f.right;
    const double right = left + width, bottom = f.height - f.bottom;
    const QColor accent = _accent(m_color);
    const QString currency = _currencyName(m_run);
    double y = f.top + header(doc, page, left, width, f.top, QStringLiteral("فیش حقوقی"));
    y += 8;

    // Identity: three rows of two fields, the right one first.
    const auto profileIt = m_profiles.find(slip.personTag);
    const PayslipProfileTexts profile =
        profileIt == m_profiles.end() ? PayslipProfileTexts{} : profileIt->second;
    const std::pair<QString, QString> fields[3][2] = {
        {{QStringLiteral("نام و نام خانوادگی"), slipOrDash(slip.personName)},
         {QStringLiteral("سمت"), slipOrDash(slip.jobTitle)}},
        {{QStringLiteral("کد ملی"), slipOrDash(profile.nationalId)},
         {QStringLiteral("شماره بیمه"), slipOrDash(profile.insuranceNumber)}},
        {{QStringLiteral("تاریخ استخدام"), slipOrDash(profile.employmentDate)},
         {QStringLiteral("مزد روزانه"), _fmt(slip.dailyWage) + QLatin1Char(' ') + currency}},
    };
    const double half = (width - 12) / 2;
    struct Field {
        SlipPiece label, value;
    };
    std::vector<std::array<Field, 2>> rows;
    std::vector<double> rowHeights;
    for (const auto& row : fields) {
        std::array<Field, 2> laid;
        double h = 0;
        for (int k = 0; k < 2; ++k) {
            laid[k].label = slipPiece(doc, row[k].first + QLatin1Char(':'),
                                      slipStyle(PdfWeight::Regular, 8, kSlipLabel), half / 2);
            const double valueWidth = std::max(10.0, half - slipWidthOf(laid[k].label) - 4);
            laid[k].value =
                slipPiece(doc, row[k].second, slipStyle(PdfWeight::Bold, 9, Qt::black), valueWidth);
            h = std::max({h, laid[k].label.height(), laid[k].value.height()});
        }
        rows.push_back(laid);
        rowHeights.push_back(h);
    }
    double boxHeight = 8 + 2 * 2;
    for (double h : rowHeights)
        boxHeight += h;
    doc.addBox(page, QRectF(left, y, width, boxHeight), _tint(m_color), QColor(), 0, 4);
    double rowTop = y + 4;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int k = 0; k < 2; ++k) {
            // The pair stands at the right of its half: label, then value.
            const double halfRight = k == 0 ? right - 6 : left + 6 + half;
            const Field& field = rows[r][std::size_t(k)];
            const double labelX = halfRight - slipWidthOf(field.label);
            slipPlace(doc, page, field.label, labelX, rowTop + (rowHeights[r] - field.label.height()) / 2);
            slipPlace(doc, page, field.value, labelX - 4 - slipWidthOf(field.value),
                      rowTop + (rowHeights[r] - field.value.height()) / 2);
        }
        rowTop += rowHeights[r] + 2;
    }
    y += boxHeight + 10;

    // Earnings at the right, deductions at the left, of one height.
    std::vector<SlipEntry> earnings, deductions;
    for (const PayComponent& line : slip.earnings)
        earnings.push_back({line.label, _fmt(line.amount)});
    const std::pair<QString, double> kinds[] = {{QStringLiteral("بیمه سهم کارمند"), slip.employeeInsurance},
                                                {QStringLiteral("مالیات حقوق"), slip.tax},
                                                {QStringLiteral("قسط وام"), slip.loanInstallment},
                                                {QStringLiteral("مساعده"), slip.advance},
                                                {QStringLiteral("سایر کسورات"), slip.otherDeduction}};
    for (const auto& [label, amount] : kinds)
        if (DecimalMath::decOf(amount) > Decimal()) deductions.push_back({label, _fmt(amount)});
    const double columnWidth = (width - 8) / 2;
    const PdfTextStyle lineLabel = slipStyle(PdfWeight::Regular, 9, Qt::black);
    const PdfTextStyle lineAmount = slipStyle(PdfWeight::Regular, 9, Qt::black, PdfAlign::Left, true);
    const double lineHeight = doc.shape(QStringLiteral("ا"), lineLabel, 50)->height + 4;
    const std::size_t lines = std::max<std::size_t>({earnings.size(), deductions.size(), 1});
    struct Column {
        QString title;
        QColor band;
        const std::vector<SlipEntry>* entries;
        Decimal total;
        double x;
    };
    const Column columns[] = {
        {QStringLiteral("حقوق و مزایا"), m_color ? QColor::fromRgba(0xFF2E7D32) : QColor(Qt::black),
         &earnings, slip.grossDec(), left + columnWidth + 8},
        {QStringLiteral("کسورات"), m_color ? QColor::fromRgba(0xFFC62828) : QColor(Qt::black), &deductions,
         slip.totalDeductionsDec(), left},
    };
    const PdfTextStyle bandStyle = slipStyle(PdfWeight::Bold, 10, kSlipWhite, PdfAlign::Center);
    const double bandHeight = doc.shape(QStringLiteral("ا"), bandStyle, 50)->height + 6;
    const double columnHeight = bandHeight + 2 + double(lines) * lineHeight + 2 + 0.5 + lineHeight;
    for (const Column& column : columns) {
        const double inner = columnWidth - 12;
        doc.addBox(page, QRectF(column.x, y, columnWidth, bandHeight), column.band);
        doc.addText(page, QPointF(column.x + 6, y + 3), inner, column.title, bandStyle);
        double lineTop = y + bandHeight + 2;
        auto entryLine = [&](const QString& label, const QString& amount, bool bold) {
            PdfTextStyle ls = lineLabel, as = lineAmount;
            if (bold) ls.weight = as.weight = PdfWeight::Bold;
            const SlipPiece value = slipPiece(doc, amount, as, inner / 2);
            slipPlace(doc, page, value, column.x + 6, lineTop + 2);
            doc.addText(page, QPointF(column.x + 6 + slipWidthOf(value) + 4, lineTop + 2),
                        std::max(10.0, inner - slipWidthOf(value) - 4), label, ls);
        };
        if (column.entries->empty()) {
            doc.addText(page, QPointF(column.x + 6, lineTop + 2), inner, QStringLiteral("-"),
                        slipStyle(PdfWeight::Regular, 9, Qt::black, PdfAlign::Center));
        }
        for (const SlipEntry& entry : *column.entries) {
            entryLine(entry.label, entry.amount, false);
            lineTop += lineHeight;
        }
        lineTop = y + bandHeight + 2 + double(lines) * lineHeight + 2;
        doc.addRule(page, QRectF(column.x + 4, lineTop, columnWidth - 8, 0.5), kSlipBorder);
        lineTop += 0.5;
        entryLine(QStringLiteral("جمع"), _fmt(column.total), true);
        doc.addBox(page, QRectF(column.x, y, columnWidth, columnHeight), QColor(), kSlipBorder, 0.5);
    }
    y += columnHeight + 10;

    // The net pay.
    const PdfTextStyle netLabelStyle = slipStyle(PdfWeight::Bold, 12, kSlipWhite);
    const PdfTextStyle netAmountStyle = slipStyle(PdfWeight::Bold, 13, kSlipWhite, PdfAlign::Left, true);
    const PdfTextStyle netUnitStyle = slipStyle(PdfWeight::Bold, 13, kSlipWhite, PdfAlign::Left);
    const SlipPiece netUnit = slipPiece(doc, currency, netUnitStyle, width / 4);
    const SlipPiece netAmount = slipPiece(doc, _fmt(slip.netPayDec()), netAmountStyle, width / 3);
    const SlipPiece netLabel = slipPiece(doc, QStringLiteral("خالص پرداختی"), netLabelStyle, width / 3);
    const double netInner = std::max({netUnit.height(), netAmount.height(), netLabel.height()});
    doc.addBox(page, QRectF(left, y, width, netInner + 14), accent, QColor(), 0, 4);
    slipPlace(doc, page, netLabel, right - 10 - slipWidthOf(netLabel),
              y + 7 + (netInner - netLabel.height()) / 2);
    slipPlace(doc, page, netUnit, left + 10, y + 7 + (netInner - netUnit.height()) / 2);
    slipPlace(doc, page, netAmount, left + 10 + slipWidthOf(netUnit) + 4,
              y + 7 + (netInner - netAmount.height()) / 2);

    // At the page's foot, from the bottom up: the signatures, then the note.
    const PdfTextStyle signStyle = slipStyle(PdfWeight::Regular, 9, Qt::black);
    const SlipPiece employer = slipPiece(doc, QStringLiteral("مهر و امضای کارفرما"), signStyle, width / 2);
    const SlipPiece employee = slipPiece(doc, QStringLiteral("امضای کارمند"), signStyle, width / 2);
    const double signHeight = std::max(employer.height(), employee.height());
    const double signTop = bottom - signHeight;
    const double gap = std::max(0.0, (width - slipWidthOf(employer) - slipWidthOf(employee)) / 3);
    slipPlace(doc, page, employer, right - gap - slipWidthOf(employer), signTop);
    slipPlace(doc, page, employee, left + gap, signTop);

    const double noteInner = width - 12;
    const PdfTextStyle noteTitleStyle = slipStyle(PdfWeight::Bold, 9, accent);
    const PdfTextStyle noteLineStyle = slipStyle(PdfWeight::Regular, 8, Qt::black);
    const PdfTextStyle noteCostStyle = slipStyle(PdfWeight::Bold, 9, Qt::black);
    auto noteTitle = doc.shape(QStringLiteral("اطلاعات بیمه"), noteTitleStyle, noteInner);
    auto noteLine = doc.shape(QStringLiteral("دستمزد مشمول بیمه: ") + _fmt(slip.insuranceBase) +
                                  QStringLiteral("   |   سهم کارمند: ") + _fmt(slip.employeeInsurance) +
                                  QStringLiteral("   |   سهم کارفرما: ") + _fmt(slip.employerInsurance),
                              noteLineStyle, noteInner);
    auto noteCost = doc.shape(QStringLiteral("جمع هزینه کارفرما: ") + _fmt(slip.employerCostDec()) +
                                  QLatin1Char(' ') + currency,
                              noteCostStyle, noteInner);
    const double noteHeight = 6 + noteTitle->height + 2 + noteLine->height + noteCost->height + 6;
    const double noteTop = signTop - 14 - noteHeight;
    doc.addBox(page, QRectF(left, noteTop, width, noteHeight), QColor(), kSlipBorder, 0.5, 4);
    double noteY = noteTop + 6;
    doc.addShaped(page, QPointF(left + 6, noteY), noteTitle, noteTitleStyle);
    noteY += noteTitle->height + 2;
    doc.addShaped(page, QPointF(left + 6, noteY), noteLine, noteLineStyle);
    noteY += noteLine->height;
    doc.addShaped(page, QPointF(left + 6, noteY), noteCost, noteCostStyle);
}

void PdfPayslipService::summaryDocument(PdfFlow& flow) const {
    PdfDocument& doc = flow.doc();
    const QColor accent = _accent(m_color);
    flow.advance(header(doc, flow.page(), flow.left(), flow.width(), flow.y(), QStringLiteral("لیست حقوق")));
    flow.advance(10);

    PdfTableLayout table;
    table.rightToLeft = true; // "ردیف" at the right edge
    table.repeatHeader = true;
    table.padding = 4;
    table.grid = kSlipBorder;
    table.gridWidth = 0.5;
    table.header.fill = accent;
    const std::pair<QString, double> columns[] = {
        {QStringLiteral("ردیف"), 0.8},         {QStringLiteral("نام"), 3.4},
        {QStringLiteral("کارکرد"), 1.3},       {QStringLiteral("ناخالص"), 2.3},
        {QStringLiteral("بیمه کارمند"), 2.0},  {QStringLiteral("بیمه کارفرما"), 2.1},
        {QStringLiteral("مالیات"), 2.0},       {QStringLiteral("خالص پرداختی"), 2.3},
        {QStringLiteral("هزینه کارفرما"), 2.4}};
    const PdfTextStyle headStyle = slipStyle(PdfWeight::Bold, 8, kSlipWhite, PdfAlign::Center);
    for (const auto& [title, flex] : columns) {
        table.widths.push_back(flex);
        table.header.cells.push_back({title, headStyle, QColor()});
    }
    const PdfTextStyle nameStyle = slipStyle(PdfWeight::Regular, 9, Qt::black);
    const PdfTextStyle centred = slipStyle(PdfWeight::Regular, 9, Qt::black, PdfAlign::Center, true);
    const PdfTextStyle amount = slipStyle(PdfWeight::Regular, 9, Qt::black, PdfAlign::Right, true);
    PdfTextStyle strong = amount;
    strong.weight = PdfWeight::Bold;
    for (std::size_t r = 0; r < m_payslips.size(); ++r) {
        const Payslip& slip = m_payslips[r];
        PdfTableRow row;
        if (r % 2 == 1) row.fill = _tint(m_color);
        row.cells = {{QString::number(r + 1), centred, QColor()},
                     {slip.personName, nameStyle, QColor()},
                     {_fmt(m_run.inputsFor(slip.personTag).workedDays), centred, QColor()},
                     {_fmt(slip.grossDec()), amount, QColor()},
                     {_fmt(slip.employeeInsurance), amount, QColor()},
                     {_fmt(slip.employerInsurance), amount, QColor()},
                     {_fmt(slip.tax), amount, QColor()},
                     {_fmt(slip.netPayDec()), strong, QColor()},
                     {_fmt(slip.employerCostDec()), strong, QColor()}};
        table.rows.push_back(std::move(row));
    }
    table.layout(flow);
    flow.advance(10);

    // The run's totals cover every payslip of the month.
    const QString currency = _currencyName(m_run);
    Decimal tax;
    for (const Payslip& slip : m_run.payslips)
        tax = tax + DecimalMath::decOf(slip.tax);
    struct Total {
        QString label;
        QString amount;
        bool bold;
    };
    const Total totals[] = {
        {QStringLiteral("جمع حقوق و مزایای ناخالص"), _fmt(m_run.totalGross()), false},
        {QStringLiteral("خالص پرداختی به کارکنان"), _fmt(m_run.totalNet()), false},
        {QStringLiteral("حق بیمه (سهم کارمند و کارفرما)"), _fmt(m_run.totalInsurance()), false},
        {QStringLiteral("مالیات حقوق"), _fmt(tax), false},
        {QStringLiteral("جمع هزینه کارفرما"), _fmt(m_run.totalEmployerCost()), true},
    };
    const double inner = flow.width() - 16;
    struct LaidTotal {
        SlipPiece label, amount, unit;
        double height;
    };
    std::vector<LaidTotal> laid;
    double boxHeight = 16 + 5; // margins and the rule's room
    for (const Total& t : totals) {
        const PdfWeight weight = t.bold ? PdfWeight::Bold : PdfWeight::Regular;
        LaidTotal l{
            slipPiece(doc, t.label, slipStyle(weight, 10, Qt::black), inner / 2),
            slipPiece(doc, t.amount, slipStyle(weight, 10, Qt::black, PdfAlign::Left, true), inner / 3),
            slipPiece(doc, currency, slipStyle(weight, 10, Qt::black, PdfAlign::Left), inner / 6), 0};
        l.height = std::max({l.label.height(), l.amount.height(), l.unit.height()}) + 2;
        boxHeight += l.height;
        laid.push_back(std::move(l));
    }
    flow.ensure(boxHeight);
    const int page = flow.page();
    const double left = flow.left(), top = flow.y(), right = left + flow.width();
    doc.addBox(page, QRectF(left, top, flow.width(), boxHeight), QColor(), accent, 1, 4);
    double y = top + 8;
    for (std::size_t i = 0; i < laid.size(); ++i) {
        if (i + 1 == laid.size()) {
            doc.addRule(page, QRectF(left + 8, y + 2, inner, 0.8), accent);
            y += 5;
        }
        const LaidTotal& l = laid[i];
        slipPlace(doc, page, l.label, right - 8 - slipWidthOf(l.label), y + 1);
        slipPlace(doc, page, l.unit, left + 8, y + 1);
        slipPlace(doc, page, l.amount, left + 8 + slipWidthOf(l.unit) + 4, y + 1);
        y += l.height;
    }
    flow.advance(boxHeight);
}

PdfDocument PdfPayslipService::buildDocument() const {
    PdfFonts::load();
    const PdfPageFormat format = m_size.turned(m_landscape);
    if (m_document == PayslipDocument::summary) {
        PdfDocument doc(format.withMargins(kSlipListMargin, kSlipListMargin));
        PdfFlow flow(doc, 0, 0);
        summaryDocument(flow);
        return doc;
    }
    if (m_payslips.empty()) {
        // The paper's own margins: nothing but the one line.
        PdfDocument doc(format);
        emptyPage(doc);
        return doc;
    }
    PdfDocument doc(format.withMargins(kSlipPageMargin, kSlipPageMargin));
    for (const Payslip& slip : m_payslips)
        payslipPage(doc, doc.addPage(), slip);
    return doc;
}

PdfOutput PdfPayslipService::generate(bool colorMode, PayslipDocument document, bool landscape,
                                      const PdfPageFormat& size, const PayrollRun& run,
                                      const PayslipProfiles& profiles,
                                      std::optional<std::vector<Payslip>> payslips) {
    const PdfPayslipService service(run, std::move(payslips), document, size, landscape, colorMode, profiles);
    const QByteArray bytes = PdfWriter::write(service.buildDocument());
    const QString path = PdfFileWriter::writeFileSteppingAside(
        bytes, PdfFileWriter::reportsFolder(), payslipPdfFileName(document, run, service.printed()));
    return PdfOutput{path, bytes, size.turned(landscape)};
}

QString payslipPdfFileName(PayslipDocument document, const PayrollRun& run,
                           const std::vector<Payslip>& printed) {
    QString stem;
    if (document == PayslipDocument::summary) {
        stem = QStringLiteral("لیست_حقوق");
    } else {
        stem = QStringLiteral("فیش_حقوقی");
        if (printed.size() == 1) stem += QLatin1Char('_') + printed.front().personName;
    }
    const QString month = QLatin1Char('-') + PayrollService::jalaliMonthName(run.month) + QLatin1Char('-') +
                          QString::number(run.year);
    return PdfFileWriter::documentFileName(stem, month);
}
