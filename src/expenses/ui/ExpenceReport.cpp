#include "expenses/ui/ExpenceReport.h"

#include "accounts/ui/AccountsUi.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "expenses/ExpenceRecords.h"
#include "expenses/ExpencesQuery.h"
#include "expenses/ui/ExpencesUi.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/PageKit.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kGold = QColor::fromRgba(0xFF9E7026);

QColor reportTitle() { return ExpencesUi::dark() ? QColor::fromRgba(0xFFF0D28C) : kGold; }

QWidget* framed(const QString& name, int alpha) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                             .arg(name, alpha ? ElementStyle::hexWithAlpha(kGold, alpha) : AppTheme::current().surface().name(QColor::HexArgb),
                                  ElementStyle::hexWithAlpha(kGold, 80)));
    return frame;
}

} // namespace

ExpenceReport::ExpenceReport(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExpenceReport"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(ExpencesUi::titleBar(this, QStringLiteral("گزارش هزینه‌ها"), ExpencesUi::kReport, &reportTitle, 40));
    auto* holder = new QWidget;
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(0, 0, 0, 0);
    page->addWidget(holder, 1);
    connect(&Database::expenceCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String(ExpenceRecords::kListKey)) rebuild();
    });
    // The cards take the surface of the theme in force.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { rebuild(); });
    rebuild();
}

void ExpenceReport::setExpanded(const QString& categoryKey, bool open) {
    m_open.removeAll(categoryKey);
    if (open) m_open << categoryKey;
    rebuild();
}

void ExpenceReport::rebuild() {
    PageKit::clearLayout(m_body);
    const ExpencesQuery::Report report =
        ExpencesQuery::aggregate(Database::expenceCTRL().view(ExpenceRecords::kListKey));
    if (report.categories.empty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("emptyState"));
        auto* column = new QVBoxLayout(empty);
        column->addStretch(1);
        column->addWidget(new IconBox(ExpencesUi::kReport, ExpencesUi::muted(), {.box = 72, .glyphSize = 64}), 0,
                          Qt::AlignHCenter);
        column->addWidget(TextBuilders::mutedText(QStringLiteral("داده‌ای برای گزارش وجود ندارد"), 15, 1), 0,
                          Qt::AlignHCenter);
        column->addStretch(1);
        m_body->addWidget(empty);
        return;
    }
    PageKit::Column column = AccountsUi::fullColumn(900);
    column.scroll->setObjectName(QStringLiteral("reportBody"));
    column.layout->setSpacing(10);

    QWidget* grand = framed(QStringLiteral("grandTotals"), 30);
    auto* grandColumn = new QVBoxLayout(grand);
    grandColumn->setContentsMargins(16, 12, 16, 12);
    grandColumn->addWidget(TextBuilders::text(QStringLiteral("جمع کل هزینه‌ها"), 16, QFont::Bold, 1));
    for (const auto& [code, total] : report.grand) {
        auto* line = new QHBoxLayout;
        line->addWidget(TextBuilders::text(ExpencesUi::unitName(code), 13, std::nullopt, 1), 1);
        TextBlock* figure = TextBuilders::text(AmountText::formatNumber(total.toDouble()), 16, QFont::Bold, 1);
        figure->setObjectName(QStringLiteral("grand-") + code);
        figure->setTextFont(AccountsUi::figureFont(16));
        figure->setColor(kGold);
        line->addWidget(figure);
        grandColumn->addLayout(line);
    }
    column.layout->addWidget(grand);

    for (const auto& [key, cat] : report.categories) {
        QWidget* card = framed(QStringLiteral("category-") + (key.isEmpty() ? QStringLiteral("none") : key), 0);
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(12, 10, 12, 10);
        auto* head = new QHBoxLayout;
        head->addWidget(new IconBox(ExpencesUi::kCategory, kGold, {.box = 36, .glyphSize = 20, .tintAlpha = 40, .radius = 18}));
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        TextBlock* title = TextBuilders::text(cat.name, 15, QFont::Bold, 1);
        title->setObjectName(QStringLiteral("name"));
        names->addWidget(title);
        TextBlock* sub = TextBuilders::mutedText(
            QString::number(cat.count) + QStringLiteral(" مورد  •  ") + ExpencesQuery::fmtByCur(cat.totals), 12, 1);
        sub->setObjectName(QStringLiteral("subtitle"));
        names->addWidget(sub);
        head->addLayout(names, 1);
        const bool open = m_open.contains(key);
        QAbstractButton* expand = ButtonBuilders::iconButton(open ? 0xE5CE : 0xE5CF, QString(),
                                                             [] { return ExpencesUi::muted(); });
        expand->setObjectName(QStringLiteral("expand"));
        const QString categoryKey = key;
        connect(expand, &QAbstractButton::clicked, this,
                [this, categoryKey, open] { setExpanded(categoryKey, !open); });
        head->addWidget(expand);
        cardColumn->addLayout(head);
        if (open)
            for (const auto& [itemKey, item] : cat.items) {
                auto* line = new QHBoxLayout;
                line->setContentsMargins(36, 0, 0, 0);
                line->addWidget(new IconBox(ExpencesUi::kItem, ExpencesUi::muted(), {.box = 18, .glyphSize = 16}));
                auto* itemNames = new QVBoxLayout;
                itemNames->setSpacing(0);
                itemNames->addWidget(TextBuilders::text(item.name, 13, std::nullopt, 1));
                itemNames->addWidget(
                    TextBuilders::mutedText(QString::number(item.count) + QStringLiteral(" مورد"), 11, 1));
                line->addLayout(itemNames, 1);
                TextBlock* totals = TextBuilders::text(ExpencesQuery::fmtByCur(item.totals), 13, QFont::DemiBold, 1);
                totals->setObjectName(QStringLiteral("itemTotals"));
                line->addWidget(totals);
                cardColumn->addLayout(line);
            }
        column.layout->addWidget(card);
    }
    column.layout->addStretch(1);
    m_body->addWidget(column.scroll);
}

#include "moc_ExpenceReport.cpp"
