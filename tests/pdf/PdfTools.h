// Reading written PDFs back with poppler's command-line tools. A tool that is
// missing or fails throws, which fails the test in either framework.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace pdftools {

inline QString run(const char* tool, const QStringList& arguments, QByteArray* binary = nullptr) {
    const QString program = QString::fromUtf8(tool);
    if (program.isEmpty()) {
        throw std::runtime_error("poppler-utils missing (scripts/setup-deps.sh installs them)");
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        throw std::runtime_error(program.toStdString() + " failed: " + process.readAllStandardError().toStdString());
    }
    const QByteArray out = process.readAllStandardOutput();
    if (binary) *binary = out;
    return QString::fromUtf8(out);
}

inline QString save(const QByteArray& bytes, const QString& folder, const QString& name) {
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("could not write " + path.toStdString());
    return path;
}

// pdftotext's text, NFKC-folded (presentation forms become letters), without
// bidi controls and ZWNJ.
inline QString text(const QString& path) {
    QString out = run(TOVINEL_PDFTOTEXT, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")})
                      .normalized(QString::NormalizationForm_KC);
    static const QRegularExpression controls(QStringLiteral("[\\x{200C}\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    return out.remove(controls);
}

struct FontRow {
    QString name;
    bool embedded = false;
    bool unicode = false;
};

inline std::vector<FontRow> fonts(const QString& path) {
    std::vector<FontRow> rows;
    const QStringList lines = run(TOVINEL_PDFFONTS, {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList cols = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (cols.size() < 7) continue;
        // name type... emb sub uni object ID: the last five columns are fixed.
        rows.push_back({cols.first(), cols[cols.size() - 5] == QLatin1String("yes"),
                        cols[cols.size() - 3] == QLatin1String("yes")});
    }
    return rows;
}

struct Info {
    int pages = 0;
    double width = 0;
    double height = 0;
};

inline Info info(const QString& path) {
    const QString out = run(TOVINEL_PDFINFO, {path});
    Info result;
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    result.pages = pages.match(out).captured(1).toInt();
    const auto m = size.match(out);
    result.width = m.captured(1).toDouble();
    result.height = m.captured(2).toDouble();
    return result;
}

} // namespace pdftools
