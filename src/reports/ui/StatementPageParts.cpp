#include "reports/ui/StatementPageParts.h"

#include "core/DataController.h"
#include "pdf/ui/ReportPdfExport.h"
#include "rates/ExchangeRates.h"
#include "widgets/PageShortcuts.h"
#include "widgets/ReportRangeBar.h"

#include <QScrollArea>
#include <QTimer>

namespace StatementParts {

Frame mountFrame(QWidget* page, char32_t icon, const QString& title, const QColor& accent, const QString& scrollName,
                 const JalaliDate& from, const JalaliDate& to,
                 std::function<void(const JalaliDate&, const JalaliDate&)> onPeriod, std::function<void()> onPrint) {
    Frame frame;
    auto* pdf = new ReportPdfButton(accent, onPrint);
    QWidget* bar = titleBar(icon, title, accent, pdf);

    PageKit::Column area = PageKit::centredColumn(columnWidthFor(false));
    area.scroll->setObjectName(scrollName);
    fillColumn(area.column);
    frame.column = area.column;
    area.layout->setSpacing(12);
    frame.rangeBar = new ReportRangeBar(from, to, accent, std::move(onPeriod));
    frame.rangeBar->setObjectName(QStringLiteral("rangeBar"));
    area.layout->addWidget(frame.rangeBar);
    auto* bannerBox = new QWidget;
    frame.bannerHolder = new QVBoxLayout(bannerBox);
    frame.bannerHolder->setContentsMargins(0, 0, 0, 0);
    area.layout->addWidget(bannerBox);
    frame.figures = new QWidget;
    frame.figures->setObjectName(QStringLiteral("figures"));
    frame.figuresLayout = new QVBoxLayout(frame.figures);
    frame.figuresLayout->setContentsMargins(0, 0, 0, 0);
    frame.figuresLayout->setSpacing(0);
    area.layout->addWidget(frame.figures);

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(bar);
    contentLayout->addWidget(area.scroll, 1);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(content, {.onPrint = std::move(onPrint)}, true));
    return frame;
}

void recomputeAfterBursts(QObject* page, QTimer& soon, std::function<void()> recompute,
                          std::initializer_list<DataController*> books) {
    soon.setSingleShot(true);
    soon.setInterval(0);
    QObject::connect(&soon, &QTimer::timeout, page, std::move(recompute));
    QTimer* timer = &soon;
    const auto start = [timer] { timer->start(); };
    for (DataController* controller : books) QObject::connect(controller, &DataController::changed, page, start);
    if (ExchangeRateController* rates = ExchangeRates::_rateCtrl())
        QObject::connect(rates, &ExchangeRateController::changed, page, start);
}

void placeCards(QVBoxLayout* figures, bool wide, const QList<QWidget*>& first, const QList<QWidget*>& second) {
    if (!wide) {
        for (QWidget* card : first + second) figures->addWidget(card);
        return;
    }
    auto* columns = new QWidget;
    columns->setObjectName(QStringLiteral("twoColumns"));
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (const QList<QWidget*>* cards : {&first, &second}) {
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        for (QWidget* card : *cards) column->addWidget(card);
        column->addStretch(1);
        row->addLayout(column, 1);
    }
    figures->addWidget(columns);
}

} // namespace StatementParts
