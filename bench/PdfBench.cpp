// A statement with a table of 2,000 rows by 7 columns (Persian texts and
// amounts): rows per second from blocks to saved file, Unicode maps
// included, next to QTextDocument printing the same table to a QPdfWriter.
// Rows, not pages, are compared: the two paginate differently.
// Each figure is the median of three rounds; figures go to the results file.
#include "BenchTiming.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/PdfFonts.h"
#include "pdf/PdfStatement.h"
#include "pdf/PdfWriter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

namespace {
using BenchTiming::median;
using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const QStringList kNames = {QStringLiteral("فروش کالا به شرکت پارس"), QStringLiteral("خرید مواد اولیه"),
                            QStringLiteral("پرداخت حقوق کارکنان"), QStringLiteral("دریافت چک از مشتری"),
                            QStringLiteral("هزینه حمل و نقل"), QStringLiteral("برگشت از فروش")};

std::vector<std::vector<QString>> rows() {
    std::vector<std::vector<QString>> out;
    for (int i = 0; i < 2000; ++i) {
        const double amount = (i * 7919 % 100000) * 1234.5 - 3e6;
        out.push_back({QString::number(i + 1), QStringLiteral("1403/%1/%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                       kNames[i % kNames.size()], QStringLiteral("سند %1").arg(1000 + i),
                       PdfStatementReportService::fmt(std::max(0.0, amount)),
                       PdfStatementReportService::fmt(std::max(0.0, -amount)),
                       PdfStatementReportService::signedText(amount * 3)});
    }
    return out;
}

const QStringList kHeader = {QStringLiteral("ردیف"), QStringLiteral("تاریخ"), QStringLiteral("شرح"), QStringLiteral("سند"),
                             QStringLiteral("بدهکار"), QStringLiteral("بستانکار"), QStringLiteral("مانده")};
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "bench-results.txt";
    constexpr int kRounds = 3;
    QTemporaryDir dir;
    PdfFonts::load();
    const auto data = rows();

    std::vector<double> ours, theirs;
    int ourPages = 0, theirPages = 0;
    qint64 ourBytes = 0, theirBytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(secondsOf([&] {
            auto table = std::make_shared<PdfTable>();
            table->header = std::vector<QString>(kHeader.begin(), kHeader.end());
            table->widths = {0.6, 1.1, 2.6, 1.1, 1.4, 1.4, 1.4};
            for (const auto& r : data) {
                std::vector<PdfCell> cells;
                for (int c = 0; c < 7; ++c) cells.push_back({r[std::size_t(c)], PdfTone::normal, false, c >= 4});
                table->rows.push_back(std::move(cells));
            }
            const PdfDocument doc = PdfStatementReportService::build(QColor(0x00, 0x77, 0x6B), {table}, true, false,
                                                                     PdfPageFormat::a4(), QStringLiteral("کل دوره"),
                                                                     QStringLiteral("گزارش مالی ریز"));
            const QByteArray bytes = PdfWriter::write(doc);
            PdfFileWriter::writeFileSteppingAside(bytes, dir.path(), QStringLiteral("ours.pdf"));
            ourPages = doc.pageCount();
            ourBytes = bytes.size();
        }));
        theirs.push_back(secondsOf([&] {
            QString html = QStringLiteral("<html><body dir='rtl'><table width='100%' border='1' cellspacing='0' "
                                          "cellpadding='3' dir='rtl'><thead><tr>");
            for (const QString& h : kHeader) html += QStringLiteral("<th>") + h.toHtmlEscaped() + QStringLiteral("</th>");
            html += QStringLiteral("</tr></thead>");
            for (const auto& r : data) {
                html += QStringLiteral("<tr>");
                for (int c = 0; c < 7; ++c)
                    html += (c >= 4 ? QStringLiteral("<td align='left' dir='ltr'>") : QStringLiteral("<td>")) +
                            r[std::size_t(c)].toHtmlEscaped() + QStringLiteral("</td>");
                html += QStringLiteral("</tr>");
            }
            html += QStringLiteral("</table></body></html>");
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            writer.setResolution(72);
            writer.setPageLayout(PdfPageFormat::a4().withMargins(22, 20).pageLayout());
            QTextDocument doc;
            doc.setDefaultFont(PdfFonts::font(PdfWeight::Regular, 8));
            doc.setHtml(html);
            // Paginated as the writer's page, so that its page count is the one printed.
            doc.setPageSize(writer.pageLayout().paintRectPoints().size());
            doc.print(&writer);
            buffer.close();
            QFile file(dir.path() + QStringLiteral("/theirs.pdf"));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            theirPages = doc.pageCount();
            theirBytes = bytes.size();
        }));
    }
    const double a = median(ours), b = median(theirs);
    constexpr double kRows = 2000;
    const double ourRate = kRows / a, theirRate = kRows / b;
    std::ofstream file(out, std::ios::app);
    file << "statement PDF, 2000 rows x 7 columns (medians of " << kRounds << "):\n"
         << "  engine, blocks to saved file with Unicode maps: " << a << " s = " << ourRate << " rows/s ("
         << ourPages << " pages, " << ourBytes << " bytes)\n"
         << "  QTextDocument printed to QPdfWriter: " << b << " s = " << theirRate << " rows/s (" << theirPages
         << " pages, " << theirBytes << " bytes)\n"
         << "  ratio " << ourRate / theirRate << " (target at least 1)\n";
    std::printf("engine %.3f s %.0f rows/s (%d pages); QTextDocument %.3f s %.0f rows/s (%d pages); ratio %.2f\n", a,
                ourRate, ourPages, b, theirRate, theirPages, ourRate / theirRate);
    return 0;
}
