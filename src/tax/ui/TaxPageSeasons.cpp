// The tax page's four seasons of the year: a table row each when wide, a
// tile each on a phone; a press shows that season.
#include "tax/ui/TaxPage.h"

#include "tax/ui/TaxPageParts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/FitAmount.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/ReportCard.h"
#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"
#include "widgets/TintedBox.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace TaxUi;

namespace {

// A season's four figures, in the colours they carry.
struct TaxSeasonFigures {
    double output;
    double input;
    double net;
    double paid;
};

QColor taxNetColour(double net) {
    if (net > 0) return TaxPage::tones().outflow();
    if (net < 0) return TaxPage::tones().inflow();
    return Database::mutedText();
}

TaxSeasonFigures taxFiguresOf(const VatSeason& season) {
    return {season.totals.netOutput(), season.totals.netInput(), season.totals.net(), season.paid};
}

// A season's name in `line`, marked when it is today's season.
void taxFillSeasonName(QHBoxLayout* line, const VatSeason& season, qreal size, bool future, bool current) {
    line->setSpacing(4);
    line->addWidget(
        taxText(season.name(), size, QFont::Bold, 1, future ? Database::mutedText() : AppTheme::current().text()));
    if (current)
        line->addWidget(new IconBox(kTaxCurrentMarker, TaxPage::kTaxAccent(), {.box = 12, .glyphSize = 11}));
    line->addStretch(1);
}

// The card around the seasons of `year`, drawn in `form` ("table" or "phone").
QWidget* taxSeasonsCard(QWidget* body, int year, const QString& form) {
    auto* card = new ReportCard(QStringLiteral("به تفکیک فصل"),
                                taxShown(QStringLiteral("سال ") + QString::number(year)) +
                                    QStringLiteral(" — برای هر فصل یک اظهارنامه"),
                                kTaxSeasonsIcon, body, {}, TaxPage::kTaxAccent());
    card->setObjectName(QStringLiteral("tax-seasons-card"));
    card->setProperty("form", form);
    return card;
}

} // namespace

QWidget* TaxPage::_seasonsCard(const VatReport& report) {
    const JalaliDate today = Jalali::today();
    const QColor accent = kTaxAccent();
    const QColor muted = Database::mutedText();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const auto fiveColumns = [](QWidget* row) {
        auto* grid = new QGridLayout(row);
        grid->setContentsMargins(10, 6, 10, 6);
        grid->setHorizontalSpacing(8);
        for (int c = 0; c < 5; ++c)
            grid->setColumnStretch(c, 1);
        return grid;
    };

    auto* header = new TintedBox({.radius = 10, .bottomLine = true});
    QGridLayout* head = fiveColumns(header);
    const QStringList titles{QStringLiteral("فصل"), QStringLiteral("مالیات فروش"),
                             QStringLiteral("مالیات خرید"), QStringLiteral("خالص"), QStringLiteral("پرداخت")};
    for (int c = 0; c < titles.size(); ++c)
        head->addWidget(taxText(titles[c], 11.5, QFont::DemiBold, 1, muted,
                                c == 0 ? Qt::AlignLeading : Qt::AlignTrailing),
                        0, c);
    column->addWidget(header);

    int index = 0;
    for (const VatSeason& season : report.seasons) {
        const Seasonal s = seasonal(season.year, season.season, today);
        const bool current = season.year == today.year && season.season == seasonOf(today);
        QColor fill;
        if (current)
            fill = ElementStyle::withAlpha(accent, 34);
        else if (index % 2 == 1)
            fill = ElementStyle::withAlpha(AppTheme::current().onSurface(), 10);
        auto* row = new TintedButton(
            {.fill = fill, .border = current ? ElementStyle::withAlpha(accent, 110) : QColor(), .radius = 10},
            kTaxAccent());
        row->setObjectName(QStringLiteral("tax-season-%1").arg(season.season));
        row->setProperty("current", current);
        row->setProperty("future", s.future);
        row->setEnabled(!s.future);
        QGridLayout* grid = fiveColumns(row);
        auto* name = new QWidget;
        auto* nameLine = new QHBoxLayout(name);
        nameLine->setContentsMargins(0, 0, 0, 0);
        taxFillSeasonName(nameLine, season, 13, s.future, current);
        grid->addWidget(name, 0, 0);
        const TaxSeasonFigures f = taxFiguresOf(season);
        grid->addWidget(taxFitAmount(f.output, 13, salesTone(), true), 0, 1);
        grid->addWidget(taxFitAmount(f.input, 13, purchasesTone(), true), 0, 2);
        grid->addWidget(taxFitAmount(f.net, 13, taxNetColour(f.net), true), 0, 3);
        grid->addWidget(taxFitAmount(f.paid, 13, muted, true), 0, 4);
        connect(row, &QAbstractButton::clicked, this, [this, s] {
            if (!s.future) _setRange(s.start, s.reach);
        });
        column->addWidget(row);
        ++index;
    }

    return taxSeasonsCard(body, report.seasons.empty() ? m_to.year : report.seasons.front().year,
                          QStringLiteral("table"));
}

QWidget* TaxPage::_seasonsCardPhone(const VatReport& report) {
    const JalaliDate today = Jalali::today();
    const QColor accent = kTaxAccent();
    const QColor muted = Database::mutedText();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const VatSeason& season : report.seasons) {
        const Seasonal s = seasonal(season.year, season.season, today);
        const bool current = season.year == today.year && season.season == seasonOf(today);
        auto* tile =
            new TintedButton({.fill = current ? ElementStyle::withAlpha(accent, 30)
                                              : ElementStyle::withAlpha(AppTheme::current().onSurface(), 8),
                              .border = current ? accent : LedgerTones::line(AppTheme::current()),
                              .radius = 14},
                             kTaxAccent());
        tile->setObjectName(QStringLiteral("tax-season-%1").arg(season.season));
        tile->setProperty("current", current);
        tile->setProperty("future", s.future);
        tile->setEnabled(!s.future);
        auto* stack = new QVBoxLayout(tile);
        stack->setContentsMargins(12, 10, 12, 10);
        stack->setSpacing(6);
        auto* nameLine = new QHBoxLayout;
        taxFillSeasonName(nameLine, season, 13.5, s.future, current);
        stack->addLayout(nameLine);
        const TaxSeasonFigures f = taxFiguresOf(season);
        const auto captioned = [muted](const QString& caption, double value, const QColor& colour) {
            auto* cell = new QWidget;
            auto* cellColumn = new QVBoxLayout(cell);
            cellColumn->setContentsMargins(0, 0, 0, 0);
            cellColumn->setSpacing(2);
            cellColumn->addWidget(taxText(caption, 10.5, std::nullopt, 1, muted));
            cellColumn->addWidget(taxFitAmount(value, 14, colour, false));
            return cell;
        };
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(6);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        grid->addWidget(captioned(QStringLiteral("مالیات فروش"), f.output, salesTone()), 0, 0);
        grid->addWidget(captioned(QStringLiteral("مالیات خرید"), f.input, purchasesTone()), 0, 1);
        grid->addWidget(captioned(QStringLiteral("خالص"), f.net, taxNetColour(f.net)), 1, 0);
        grid->addWidget(captioned(QStringLiteral("پرداخت"), f.paid, muted), 1, 1);
        stack->addLayout(grid);
        connect(tile, &QAbstractButton::clicked, this, [this, s] {
            if (!s.future) _setRange(s.start, s.reach);
        });
        column->addWidget(tile);
    }
    return taxSeasonsCard(body, report.seasons.empty() ? m_to.year : report.seasons.front().year,
                          QStringLiteral("phone"));
}
