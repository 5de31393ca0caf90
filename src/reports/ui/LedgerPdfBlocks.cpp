#include "reports/ui/LedgerPdfBlocks.h"

#include "core/DecimalMath.h"
#include "reports/ui/ReportPdfBlocks.h"

#include <memory>

using FinancialPositionService::LedgerEntry;
using FinancialPositionService::LedgerKind;

namespace ReportPdfBlocks {
namespace {

const QString kLedgerFooterNote = QStringLiteral(
    "مبلغ سند با جریان نقد یکی نیست: فاکتور نسیه مبلغ دارد ولی پولی جابه‌جا نمی‌کند، و چک تا وصول نشدن روی "
    "نقدینگی اثری ندارد.");

PdfCell ledgerCell(QString text, bool numeric = false, bool bold = false, PdfTone tone = PdfTone::normal) {
    PdfCell cell;
    cell.text = std::move(text);
    cell.tone = tone;
    cell.bold = bold;
    cell.numeric = numeric;
    return cell;
}

// "—" for no cash at all; a sign and a tone otherwise.
PdfCell ledgerCashCell(double cash) {
    if (cash == 0) return ledgerCell(QStringLiteral("—"), true, false, PdfTone::muted);
    return ledgerCell(_fig(cash, true), true, false, cash > 0 ? PdfTone::positive : PdfTone::negative);
}

} // namespace

LedgerCashTotals ledgerCashTotals(const std::vector<LedgerEntry>& entries) {
    Decimal in;
    Decimal out;
    for (const LedgerEntry& entry : entries) {
        if (entry.cash > 0) in = in + DecimalMath::decOf(entry.cash);
        if (entry.cash < 0) out = out - DecimalMath::decOf(entry.cash);
    }
    return {in.toDouble(), out.toDouble(), (in - out).toDouble()};
}

QString ledgerDescription(const LedgerEntry& entry) {
    if (entry.id.isEmpty()) return entry.title;
    return entry.title + QStringLiteral("  #") + entry.id;
}

QString ledgerCounterparty(const LedgerEntry& entry) {
    if (!entry.party.isEmpty()) return entry.party;
    if (!entry.source.isEmpty()) return entry.source;
    return QStringLiteral("—");
}

PdfBlocks detailedLedgerPdfBlocks(const std::vector<LedgerEntry>& entries, const QString& currencyCode,
                                  const QString& filterText) {
    PdfBlocks blocks;
    const LedgerCashTotals cash = ledgerCashTotals(entries);
    const bool gained = cash.in >= cash.out;

    std::vector<PdfStatItem> stats;
    stats.push_back({QStringLiteral("تعداد سند"), PdfTone::accent,
                     PdfStatementReportService::fmt(double(entries.size()))});
    stats.push_back({QStringLiteral("ورودی نقد"), PdfTone::positive, _fig(cash.in, true)});
    stats.push_back({QStringLiteral("خروجی نقد"), PdfTone::negative, _fig(-cash.out)});
    stats.push_back({QStringLiteral("خالص جریان نقد"), gained ? PdfTone::positive : PdfTone::negative,
                     _fig(cash.net, true)});
    blocks.push_back(std::make_shared<PdfStats>(std::move(stats)));

    if (!filterText.isEmpty()) blocks.push_back(std::make_shared<PdfNote>(filterText, false));

    const std::map<LedgerKind, FinancialPositionService::LedgerSummary> summary =
        FinancialPositionService::summariseLedger(entries);
    if (!summary.empty()) {
        blocks.push_back(
            std::make_shared<PdfSectionTitle>(QStringLiteral("جمع به تفکیک نوع سند"), _unit(currencyCode)));
        auto kinds = std::make_shared<PdfTable>();
        kinds->header = {QStringLiteral("نوع"), QStringLiteral("تعداد"), QStringLiteral("مبلغ اسناد"),
                         QStringLiteral("جریان نقد")};
        kinds->widths = {3.0, 1.4, 3.0, 3.0};
        for (const auto& [kind, sums] : summary)
            kinds->rows.push_back({ledgerCell(FinancialPositionService::label(kind), false, true),
                                   ledgerCell(PdfStatementReportService::fmt(sums.count), true),
                                   ledgerCell(_fig(sums.amount), true), ledgerCashCell(sums.cash)});
        blocks.push_back(std::move(kinds));
    }

    blocks.push_back(std::make_shared<PdfSectionTitle>(
        QStringLiteral("اسناد"),
        PdfStatementReportService::fmt(double(entries.size())) + QStringLiteral(" سند")));
    auto table = std::make_shared<PdfTable>();
    table->header = {QStringLiteral("ردیف"),     QStringLiteral("تاریخ"),    QStringLiteral("نوع"),
                     QStringLiteral("شرح"),      QStringLiteral("طرف حساب"), QStringLiteral("مبلغ سند"),
                     QStringLiteral("جریان نقد")};
    table->widths = {0.8, 1.8, 2.0, 4.0, 3.0, 2.4, 2.4};
    table->rows.reserve(entries.size());
    Decimal amounts;
    int position = 0;
    for (const LedgerEntry& entry : entries) {
        amounts = amounts + DecimalMath::decOf(entry.amount);
        table->rows.push_back({ledgerCell(QString::number(++position)), ledgerCell(entry.date, true),
                               ledgerCell(FinancialPositionService::label(entry.kind)),
                               ledgerCell(ledgerDescription(entry)), ledgerCell(ledgerCounterparty(entry)),
                               ledgerCell(_fig(entry.amount), true, true), ledgerCashCell(entry.cash)});
    }
    table->total = std::vector<PdfCell>{
        ledgerCell(QString()),
        ledgerCell(QString()),
        ledgerCell(QStringLiteral("جمع")),
        ledgerCell(QString()),
        ledgerCell(QString()),
        ledgerCell(_fig(amounts.toDouble()), true),
        ledgerCell(_fig(cash.net, true), true, false, gained ? PdfTone::positive : PdfTone::negative)};
    blocks.push_back(std::move(table));

    blocks.push_back(std::make_shared<PdfNote>(kLedgerFooterNote, false));
    return blocks;
}

} // namespace ReportPdfBlocks
