#include "pdf/PdfFileWriter.h"

#include "core/AmountText.h"
#include "core/JalaliDates.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/PlatformError.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
QString folderUnderAccounting(const QString& name) {
    const QString folder = Folders::current().documents() + QStringLiteral("/Accounting/") + name;
    FileSystem::current().makeFolders(folder);
    return folder;
}

bool dropped(char32_t c) {
    if (c == 0x200C || c == 0x200D) return false; // ZWNJ and ZWJ shape Persian words
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
    if (c == 0x061C || c == 0x200E || c == 0x200F) return true;
    if (c >= 0x202A && c <= 0x202E) return true;
    if (c >= 0x2066 && c <= 0x2069) return true;
    if (c == 0x2028 || c == 0x2029 || c == 0xFEFF) return true;
    return false;
}

bool isDeviceName(const QString& name) {
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList fixed = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL")};
    if (fixed.contains(stem)) return true;
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
           stem.at(3) >= QLatin1Char('0') && stem.at(3) <= QLatin1Char('9');
}

QString withoutTrailingDotsAndBlanks(QString s) {
    while (!s.isEmpty() && (s.back() == QLatin1Char('.') || s.back().isSpace())) s.chop(1);
    return s;
}
} // namespace

QString PdfFileWriter::safeName(const QString& name, const QString& keep) {
    QString out;
    for (char32_t c : name.toUcs4()) {
        if (c == U'\n' || c == U'\r' || c == U'\t') {
            out += QLatin1Char(' ');
            continue;
        }
        if (dropped(c)) continue;
        if (QStringLiteral("/\\:*?\"<>|").contains(QChar(c))) {
            out += QLatin1Char('_');
            continue;
        }
        out += QString::fromUcs4(&c, 1);
    }
    out = withoutTrailingDotsAndBlanks(out.trimmed());
    if (out.isEmpty()) out = QStringLiteral("_");
    if (isDeviceName(out)) out.prepend(QLatin1Char('_'));
    const int budget = 255 - int(QStringLiteral(" (50).pdf").toUtf8().size()) - int(keep.toUtf8().size());
    if (out.toUtf8().size() > budget) {
        QString cut;
        int bytes = 0;
        for (char32_t c : out.toUcs4()) {
            const QString ch = QString::fromUcs4(&c, 1);
            const int n = int(ch.toUtf8().size());
            if (bytes + n > budget) break;
            cut += ch;
            bytes += n;
        }
        out = withoutTrailingDotsAndBlanks(cut);
        if (out.isEmpty()) out = QStringLiteral("_");
    }
    return out;
}

QString PdfFileWriter::documentFileName(const QString& name, const QString& suffix) {
    return safeName(name, suffix) + suffix + QStringLiteral(".pdf");
}

QString PdfFileWriter::dateSuffix() {
    const JalaliDate today = Jalali::fromGregorian(Clock::current().nowLocal().date());
    return QStringLiteral("_%1-%2-%3")
        .arg(today.year, 4, 10, QLatin1Char('0'))
        .arg(today.month, 2, 10, QLatin1Char('0'))
        .arg(today.day, 2, 10, QLatin1Char('0'));
}

QString PdfFileWriter::shownName(const QString& fileName) {
    static const QRegularExpression dated(
        QStringLiteral("^(.*)_([0-9]{4})-([0-9]{2})-([0-9]{2})( \\([0-9]+\\))?\\.pdf$"));
    const QRegularExpressionMatch match = dated.match(fileName);
    if (!match.hasMatch()) {
        QString name = fileName;
        if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) name.chop(4);
        return name;
    }
    const JalaliDate date{match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt()};
    return match.captured(1) + QLatin1Char(' ') +
           AmountText::localizeDigits(JalaliDates::formatJalali(date) + match.captured(5));
}

QString PdfFileWriter::reportsFolder() { return folderUnderAccounting(QStringLiteral("Reports")); }

QString PdfFileWriter::invoicesFolder() { return folderUnderAccounting(QStringLiteral("PDF")); }

QString PdfFileWriter::writeFileSteppingAside(const QByteArray& bytes, const QString& folder, const QString& wantedName) {
    const qsizetype dot = wantedName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? wantedName.left(dot) : wantedName;
    const QString extension = dot > 0 ? wantedName.mid(dot) : QString();
    FileSystem& fs = FileSystem::current();
    QString lastReason;
    int held = 0;
    for (int number = 1; number <= kMaxNumber && held < kMaxAttempts; ++number) {
        const QString name =
            number == 1 ? wantedName : base + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')') + extension;
        const QString path = folder + QLatin1Char('/') + name;
        // An earlier document keeps its name: the new one takes the next.
        if (fs.exists(path)) continue;
        try {
            fs.writeAtomic(path, bytes);
            return path;
        } catch (const PlatformError& error) {
            try {
                fs.remove(FileSystem::tmpName(path));
            } catch (const PlatformError&) {
                // The write's own failure is the one to report.
            }
            if (!error.heldByAnotherProgram()) throw;
            lastReason = error.reason();
            ++held;
        }
    }
    if (held == 0)
        throw PlatformError(QStringLiteral("write"), folder + QLatin1Char('/') + wantedName,
                            QStringLiteral("فایل قابل ذخیره نیست — همه‌ی نام‌های این سند تا «") + base +
                                QStringLiteral(" (") + QString::number(kMaxNumber) + QStringLiteral(")» در این پوشه هست؛ ") +
                                QStringLiteral("نسخه‌های قدیمی را به پوشه‌ی دیگری ببرید و دوباره تلاش کنید."));
    throw PlatformError(QStringLiteral("write"), folder + QLatin1Char('/') + wantedName,
                        QStringLiteral("فایل قابل ذخیره نیست — نسخه‌های باز این فاکتور را ببندید و دوباره تلاش کنید. (") +
                            lastReason + QLatin1Char(')'));
}

QString PdfFileWriter::pdfErrorMessage(const std::exception& error) {
    if (const auto* platform = dynamic_cast<const PlatformError*>(&error)) {
        if (platform->heldByAnotherProgram())
            return QStringLiteral("فایل در برنامه دیگری (مثلا Acrobat Reader) باز است.\nآن را ببندید و دوباره تلاش کنید.");
        return platform->reason();
    }
    return QString::fromUtf8(error.what());
}

QString PdfFileWriter::pdfErrorMessage(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return pdfErrorMessage(e);
    } catch (...) {
    }
    return QStringLiteral("خطای ناشناخته");
}
