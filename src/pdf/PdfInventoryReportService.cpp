#include "pdf/PdfInventoryReportService.h"

#include "pdf/PdfFileWriter.h"
#include "pdf/PdfWriter.h"
#include "platform/Clock.h"
#include "storage/Jalali.h"

#include <algorithm>

namespace {

const QColor kInvBrown = QColor::fromRgba(0xFF6A4A36);
const QColor kInvHeadGrey = QColor::fromRgba(0xFF757575);
const QColor kInvSubtitle = QColor::fromRgba(0xFF424242);
const QColor kInvMuted = QColor::fromRgba(0xFF616161);
const QColor kInvBorder = QColor::fromRgba(0xFFBDBDBD);
const QColor kInvStripe = QColor::fromRgba(0xFFF5EBE1);
const QColor kInvSummary = QColor::fromRgba(0xFFE8D9CB);
const QColor kInvSummaryGrey = QColor::fromRgba(0xFFEEEEEE);
const QColor kInvHeaderInk = QColor::fromRgba(0xFF212121);

constexpr double kInvMargin = 18;
constexpr double kInvNumberFlex = 0.9;

PdfTextStyle invStyle(PdfWeight weight, double size, const QColor& color, PdfAlign align = PdfAlign::Center) {
    return PdfTextStyle::of(weight, size, color, align);
}

QString invToday() {
    const JalaliDate today = Jalali::fromGregorian(Clock::current().nowLocal().date());
    return QStringLiteral("%1/%2/%3")
        .arg(today.year, 4, 10, QLatin1Char('0'))
        .arg(today.month, 2, 10, QLatin1Char('0'))
        .arg(today.day, 2, 10, QLatin1Char('0'));
}

} // namespace

PdfInventoryReportService::PdfInventoryReportService(bool colorMode, std::vector<PdfInventoryColumn> columns,
                                                     bool landscape, const PdfPageFormat& size,
                                                     std::vector<PdfInventoryRow> rows, QString shopTitle,
                                                     QString subtitle, std::optional<PdfInventoryRow> summary,
                                                     QString title)
    : m_color(colorMode), m_columns(std::move(columns)), m_landscape(landscape), m_size(size),
      m_rows(std::move(rows)), m_shopTitle(std::move(shopTitle)), m_subtitle(std::move(subtitle)),
      m_summary(std::move(summary)), m_title(std::move(title)) {}

QColor PdfInventoryReportService::_toneColor(PdfInventoryTone tone, bool colorMode) {
    // Muted stays grey on paper of either kind; the others turn black.
    if (tone == PdfInventoryTone::muted) return kInvMuted;
    if (!colorMode) return Qt::black;
    switch (tone) {
    case PdfInventoryTone::normal:
        return Qt::black;
    case PdfInventoryTone::accent:
        return kInvBrown;
    case PdfInventoryTone::inflow:
        return QColor::fromRgba(0xFF2E7D32);
    case PdfInventoryTone::outflow:
        return QColor::fromRgba(0xFFC62828);
    case PdfInventoryTone::danger:
        return QColor::fromRgba(0xFFD32F2F);
    case PdfInventoryTone::muted:
        break;
    }
    return kInvMuted;
}

QString PdfInventoryReportService::_outputDirectory() {
    return PdfFileWriter::reportsFolder();
}

QString PdfInventoryReportService::documentName(const QString& fileName) {
    return PdfFileWriter::documentFileName(fileName, PdfFileWriter::dateSuffix());
}

void PdfInventoryReportService::_title(PdfFlow& flow) const {
    PdfDocument& doc = flow.doc();
    const double left = flow.left(), width = flow.width();
    const PdfTextStyle sideStyle = invStyle(PdfWeight::Regular, 9, Qt::black, PdfAlign::Left);
    const PdfTextStyle shopStyle = invStyle(PdfWeight::Regular, 9, Qt::black, PdfAlign::Right);
    const PdfTextStyle titleStyle = invStyle(PdfWeight::Bold, 14, m_color ? kInvBrown : kInvHeadGrey);
    const QString date = QStringLiteral("تاریخ: ") + invToday();
    // The date and the shop keep their natural widths (within a third each);
    // the title is centred in what lies between them.
    const double third = width / 3;
    const double dateWidth = std::min(third, PdfText::measure(date, PdfWeight::Regular, 9) + 1);
    const double shopWidth =
        m_shopTitle.isEmpty() ? 0 : std::min(third, PdfText::measure(m_shopTitle, PdfWeight::Regular, 9) + 1);
    const double titleWidth = std::max(20.0, width - dateWidth - shopWidth);
    auto dateShape = doc.shape(date, sideStyle, dateWidth);
    auto titleShape = doc.shape(m_title, titleStyle, titleWidth);
    auto shopShape = m_shopTitle.isEmpty() ? nullptr : doc.shape(m_shopTitle, shopStyle, shopWidth);
    const double rowHeight =
        std::max({dateShape->height, titleShape->height, shopShape ? shopShape->height : 0.0});
    std::shared_ptr<const PdfShapedText> subShape;
    const PdfTextStyle subStyle = invStyle(PdfWeight::Regular, 9, kInvSubtitle);
    if (!m_subtitle.isEmpty()) subShape = doc.shape(m_subtitle, subStyle, width);
    flow.ensure(rowHeight + (subShape ? 3 + subShape->height : 0));
    const int page = flow.page();
    const double top = flow.y();
    doc.addShaped(page, QPointF(left, top + (rowHeight - dateShape->height) / 2), dateShape, sideStyle);
    doc.addShaped(page, QPointF(left + dateWidth, top + (rowHeight - titleShape->height) / 2), titleShape,
                  titleStyle);
    if (shopShape)
        doc.addShaped(page, QPointF(left + width - shopWidth, top + (rowHeight - shopShape->height) / 2),
                      shopShape, shopStyle);
    flow.advance(rowHeight);
    if (subShape) {
        flow.advance(3);
        doc.addShaped(page, QPointF(left, flow.y()), subShape, subStyle);
        flow.advance(subShape->height);
    }
}

PdfTableRow PdfInventoryReportService::fittedRow(const QString& label, const PdfInventoryRow& cells,
                                                 const QColor& fill) const {
    PdfTableRow row;
    row.fill = fill;
    auto cellOf = [this](const PdfInventoryCell& cell) {
        PdfTextStyle style =
            invStyle(cell.bold ? PdfWeight::Bold : PdfWeight::Regular, 8, _toneColor(cell.tone, m_color),
                     cell.start ? PdfAlign::Right : PdfAlign::Center);
        QString text = cell.text;
        text.replace(QStringLiteral("—"), QStringLiteral("-"));
        return PdfTableCell{text, style, QColor()};
    };
    // Reading order first: the number, the caller's cells padded or cut to
    // the columns; then mirrored, as the columns are.
    row.cells.push_back(cellOf(PdfInventoryCell{label}));
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        row.cells.push_back(cellOf(c < cells.size() ? cells[c] : PdfInventoryCell{}));
    std::reverse(row.cells.begin(), row.cells.end());
    return row;
}

PdfTableLayout PdfInventoryReportService::_table() const {
    PdfTableLayout table;
    // The page lays out from the left; the table mirrors itself for reading
    // from the right, so "ردیف" ends at the right edge.
    table.rightToLeft = false;
    table.repeatHeader = true;
    table.grid = kInvBorder;
    table.gridWidth = 0.5;
    table.padding = 3;
    std::vector<PdfInventoryColumn> columns{{QStringLiteral("ردیف"), kInvNumberFlex}};
    columns.insert(columns.end(), m_columns.begin(), m_columns.end());
    std::reverse(columns.begin(), columns.end());
    const QColor headerInk = m_color ? QColor(Qt::white) : kInvHeaderInk;
    table.header.fill = m_color ? kInvBrown : kInvHeadGrey;
    for (const PdfInventoryColumn& column : columns) {
        table.widths.push_back(column.flex);
        table.header.cells.push_back({column.title, invStyle(PdfWeight::Bold, 8.5, headerInk), QColor()});
    }
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        // The second, fourth, ... row is tinted, in colour only.
        const QColor fill = m_color && r % 2 == 1 ? kInvStripe : QColor();
        table.rows.push_back(fittedRow(QString::number(r + 1), m_rows[r], fill));
    }
    if (m_summary)
        table.rows.push_back(fittedRow(QString(), *m_summary, m_color ? kInvSummary : kInvSummaryGrey));
    return table;
}

PdfDocument PdfInventoryReportService::buildDocument() const {
    PdfFonts::load();
    PdfDocument doc(m_size.turned(m_landscape).withMargins(kInvMargin, kInvMargin));
    const PdfTextStyle footerStyle = invStyle(PdfWeight::Regular, 8, kInvMuted);
    const double footerText = doc.shape(QStringLiteral("1 / 1"), footerStyle, 100)->height;
    const double footerHeight = footerText + 6;
    PdfFlow flow(doc, 0, footerHeight);
    _title(flow);
    flow.advance(8);
    _table().layout(flow);
    flow.finish([&](PdfDocument& d, int page, int count) {
        const PdfPageFormat& f = d.format();
        d.addText(page, QPointF(f.left, f.height - f.bottom - footerText), f.width - f.left - f.right,
                  QStringLiteral("%1 / %2").arg(page + 1).arg(count), footerStyle);
    });
    return doc;
}

PdfOutput PdfInventoryReportService::generate(bool colorMode, std::vector<PdfInventoryColumn> columns,
                                              const QString& fileName, bool landscape,
                                              const PdfPageFormat& size, std::vector<PdfInventoryRow> rows,
                                              const QString& shopTitle, const QString& subtitle,
                                              std::optional<PdfInventoryRow> summary, const QString& title) {
    const PdfInventoryReportService service(colorMode, std::move(columns), landscape, size, std::move(rows),
                                            shopTitle, subtitle, std::move(summary), title);
    const QByteArray bytes = PdfWriter::write(service.buildDocument());
    const QString path =
        PdfFileWriter::writeFileSteppingAside(bytes, _outputDirectory(), documentName(fileName));
    return PdfOutput{path, bytes, size.turned(landscape)};
}
