// The tax page's taxed invoices: the filter chips and the table, scrolled
// sideways where the page is narrower than the table.
#include "tax/ui/TaxPage.h"

#include "core/AmountText.h"
#include "tax/ui/TaxPageParts.h"
#include "widgets/AccentChip.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/FitAmount.h"
#include "widgets/LedgerBadge.h"
#include "widgets/PhoneScrollWrap.h"
#include "widgets/ReportCard.h"
#include "widgets/ReportRangeBar.h"
#include "widgets/ReportUi.h"
#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"
#include "widgets/TintedBox.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

using namespace TaxUi;

namespace {

// The taxed invoices: as wide as the place when it offers the table's
// width, else that width and scrolled sideways.
class TaxSideScroll final : public QScrollArea {
  public:
    TaxSideScroll(QWidget* table, int minWidth) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        table->setMinimumWidth(minWidth);
        setWidget(table);
        // The card shows through, as around the table.
        table->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_minWidth = minWidth;
    }
    QSize sizeHint() const override {
        const int bar = width() < m_minWidth ? horizontalScrollBar()->sizeHint().height() : 0;
        return {m_minWidth, widget()->sizeHint().height() + bar};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        if (height() != sizeHint().height()) {
            setFixedHeight(sizeHint().height());
            updateGeometry();
        }
    }

  private:
    int m_minWidth;
};

} // namespace

QWidget* TaxPage::_documentsCard(const VatReport& report) {
    const QColor accent = kTaxAccent();
    const QColor muted = Database::mutedText();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    struct FilterChoice {
        DocFilter filter;
        const char* key;
        QString label;
    };
    const std::vector<FilterChoice> choices{
        {DocFilter::all, "all", QStringLiteral("همه")},
        {DocFilter::sales, "sales", QStringLiteral("فروش")},
        {DocFilter::purchases, "purchases", QStringLiteral("خرید")},
        {DocFilter::returns, "returns", QStringLiteral("برگشتی‌ها")}};
    QList<QWidget*> chips;
    for (const FilterChoice& choice : choices) {
        auto* chip = new AccentChip(choice.label, accent);
        chip->setObjectName(QStringLiteral("tax-filter-") + QString::fromLatin1(choice.key));
        chip->setChosen(choice.filter == m_filter);
        const DocFilter filter = choice.filter;
        connect(chip, &QAbstractButton::clicked, this, [this, filter] { setFilter(filter); });
        chips << chip;
    }
    column->addWidget(new PhoneScrollWrap(8, 8, chips));

    std::vector<const VatDocument*> passing;
    for (const VatDocument& document : report.documents)
        if (_passes(document, m_filter)) passing.push_back(&document);
    const std::size_t listed =
        m_showAllDocs ? passing.size() : std::min<std::size_t>(passing.size(), std::size_t(kShortList));

    // Widths from the reading start; the counterparty takes the rest.
    constexpr int kDate = 92, kKind = 140, kNumber = 60, kTaxable = 130, kRate = 56, kTax = 120;
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("tax-docs-table"));
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const auto cells = [](QWidget* row) {
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(8);
        row->setFixedHeight(40);
        return line;
    };
    // Texts stand in the middle of their row's height.
    const auto centred = [](QHBoxLayout* line) {
        for (int i = 0; i < line->count(); ++i)
            if (QWidget* cell = line->itemAt(i)->widget()) line->setAlignment(cell, Qt::AlignVCenter);
    };
    const auto fixed = [](QWidget* cell, int width) {
        cell->setFixedWidth(width);
        return cell;
    };
    auto* header = new TintedBox({.radius = 0, .bottomLine = true});
    QHBoxLayout* head = cells(header);
    const auto heading = [muted](const QString& text, Qt::Alignment alignment) {
        return taxText(text, 11.5, QFont::DemiBold, 1, muted, alignment);
    };
    head->addWidget(fixed(heading(QStringLiteral("تاریخ"), Qt::AlignLeading), kDate));
    head->addWidget(fixed(heading(QStringLiteral("نوع"), Qt::AlignLeading), kKind));
    head->addWidget(fixed(heading(QStringLiteral("شماره"), Qt::AlignHCenter), kNumber));
    head->addWidget(heading(QStringLiteral("طرف حساب"), Qt::AlignLeading), 1);
    head->addWidget(fixed(heading(QStringLiteral("مبلغ مشمول"), Qt::AlignTrailing), kTaxable));
    head->addWidget(fixed(heading(QStringLiteral("نرخ"), Qt::AlignHCenter), kRate));
    head->addWidget(fixed(heading(QStringLiteral("مالیات"), Qt::AlignTrailing), kTax));
    centred(head);
    rows->addWidget(header);

    if (passing.empty()) {
        TextBlock* none = taxText(QStringLiteral("فاکتوری از این نوع در این دوره نیست."), 12.5, std::nullopt,
                                  0, muted, Qt::AlignHCenter);
        none->setObjectName(QStringLiteral("tax-docs-none"));
        none->setContentsMargins(0, 14, 0, 14);
        rows->addWidget(none);
    }
    for (std::size_t i = 0; i < listed; ++i) {
        const VatDocument& document = *passing[i];
        const QColor tone = _kindTone(document.kind);
        auto* row = new TintedBox(
            {.fill = i % 2 == 1 ? ElementStyle::withAlpha(AppTheme::current().onSurface(), 10) : QColor(),
             .radius = 0,
             .bottomLine = i + 1 < listed});
        row->setObjectName(QStringLiteral("tax-doc-row"));
        QHBoxLayout* line = cells(row);
        const QDateTime created = QDateTime::fromMSecsSinceEpoch(document.createDate);
        line->addWidget(fixed(taxText(taxShown(ReportRangeBar::label(Jalali::fromGregorian(created.date()))),
                                      12, std::nullopt, 1),
                              kDate));
        auto* kindCell = new QWidget;
        auto* kindLine = new QHBoxLayout(kindCell);
        kindLine->setContentsMargins(0, 0, 0, 0);
        kindLine->addWidget(new LedgerBadge(label(document.kind), _kindIcon(document.kind), tone));
        kindLine->addStretch(1);
        line->addWidget(fixed(kindCell, kKind));
        line->addWidget(fixed(
            taxText(AmountText::localizeDigits(document.id), 12, std::nullopt, 1, muted, Qt::AlignHCenter),
            kNumber));
        line->addWidget(taxText(document.buyerName.isEmpty() ? QStringLiteral("—") : document.buyerName, 12.5,
                                std::nullopt, 1),
                        1);
        line->addWidget(fixed(taxText(taxShown(ReportUi::moneyBare(document.taxable)), 12.5, std::nullopt, 1,
                                      std::nullopt, Qt::AlignTrailing),
                              kTaxable));
        line->addWidget(fixed(taxText(document.rate > 0 ? AmountText::percentShown(AmountText::formatNumber(document.rate))
                                                        : QStringLiteral("—"),
                                      12, std::nullopt, 1, muted, Qt::AlignHCenter),
                              kRate));
        auto* tax = taxFitAmount(isReturn(document.kind) ? -document.tax : document.tax, 13, tone, true);
        tax->setObjectName(QStringLiteral("tax-doc-tax"));
        line->addWidget(fixed(tax, kTax));
        centred(line);
        rows->addWidget(row);
    }
    column->addWidget(new TaxSideScroll(table, kTableWidth));

    if (passing.size() > std::size_t(kShortList)) {
        QPushButton* more = ButtonBuilders::textButton(
            m_showAllDocs ? QStringLiteral("نمایش کمتر")
                          : QStringLiteral("نمایش همه (") + taxShown(QString::number(passing.size())) +
                                QStringLiteral(")"),
            accent);
        more->setObjectName(QStringLiteral("tax-docs-more"));
        more->setIcon(ElementStyle::glyphIcon(m_showAllDocs ? kTaxLessIcon : kTaxMoreIcon, accent));
        connect(more, &QPushButton::clicked, this, [this] { toggleShowAllDocs(); });
        auto* moreLine = new QHBoxLayout;
        moreLine->addWidget(more);
        moreLine->addStretch(1);
        column->addLayout(moreLine);
    }

    auto* card = new ReportCard(QStringLiteral("فاکتورهای دارای مالیات"),
                                taxShown(AmountText::formatNumber(report.documents.size())) +
                                    QStringLiteral(" فاکتور در این دوره"),
                                kTaxSaleIcon, body, {}, accent);
    card->setObjectName(QStringLiteral("tax-documents-card"));
    return card;
}
