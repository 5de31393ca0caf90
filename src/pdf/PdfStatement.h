// Statement documents: the report pages describe their figures as a list of
// blocks; the service draws them into flowing pages with a common frame
// (title header, "page N of M" footer) and saves the file.
#pragma once

#include "pdf/PdfDocument.h"
#include "pdf/PdfOutput.h"

#include <QColor>
#include <memory>
#include <optional>
#include <vector>

enum class PdfTone { normal, positive, negative, accent, warning, muted };

struct PdfCell {
    QString text;
    PdfTone tone = PdfTone::normal;
    bool bold = false;
    bool numeric = false; // left-aligned, laid out left to right
};

struct PdfBlock {
    virtual ~PdfBlock() = default;
};

struct PdfSectionTitle final : PdfBlock {
    QString title;
    std::optional<QString> subtitle;
    PdfSectionTitle(QString t, std::optional<QString> s = std::nullopt) : title(std::move(t)), subtitle(std::move(s)) {}
};

struct PdfSubhead final : PdfBlock {
    QString text;
    PdfTone tone;
    PdfSubhead(QString t, PdfTone tone_ = PdfTone::normal) : text(std::move(t)), tone(tone_) {}
};

struct PdfLine final : PdfBlock {
    QString label;
    std::optional<double> amount;
    std::optional<QString> valueText;
    bool emphasis = false;
    bool indent = false;
    PdfTone tone = PdfTone::normal;
    std::optional<QString> note;
};

struct PdfRule final : PdfBlock {};

struct PdfNote final : PdfBlock {
    QString text;
    bool bullet = false;
    PdfNote(QString t, bool b = false) : text(std::move(t)), bullet(b) {}
};

struct PdfStatItem {
    QString label;
    PdfTone tone = PdfTone::normal;
    QString value;
};

struct PdfStats final : PdfBlock {
    std::vector<PdfStatItem> items;
    explicit PdfStats(std::vector<PdfStatItem> i) : items(std::move(i)) {}
};

struct PdfHeadline final : PdfBlock {
    QString label;
    double value = 0;
    QString unit;
    PdfTone tone = PdfTone::normal;
    std::optional<QString> note;
};

struct PdfTable final : PdfBlock {
    std::vector<QString> header;
    std::vector<double> widths;
    std::vector<std::vector<PdfCell>> rows;
    std::optional<std::vector<PdfCell>> total;
};

using PdfBlocks = std::vector<std::shared_ptr<const PdfBlock>>;

class PdfStatementReportService {
public:
    // Builds, saves (Reports folder, stem + "_" + Jalali date + ".pdf") and
    // returns the saved document. Throws on any failure.
    static PdfOutput generate(const QColor& accent, const PdfBlocks& blocks, bool colorMode, const QString& fileStem,
                              bool landscape, const PdfPageFormat& format, const QString& subtitle,
                              const QString& title);

    // Lays the document out without saving it (what generate paints).
    static PdfDocument build(const QColor& accent, const PdfBlocks& blocks, bool colorMode, bool landscape,
                             const PdfPageFormat& format, const QString& subtitle, const QString& title);

    static QString fmt(double value);
    // Rounded to whole units, halves away from zero; "-" in front of a
    // negative, "+" of a positive only when asked.
    static QString signedText(double value, bool showPlus = false);

    static QColor toneColor(PdfTone tone, bool colorMode, const QColor& accent);
    // The colour mixed with white: share f of the colour stays.
    static QColor tint(const QColor& color, double share, bool colorMode);
};
