#include "rates/ui/ExchangeRatesPage.h"

#include "rates/ui/ExchangeRatesPanel.h"
#include "widgets/AppBackButton.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ExchangeRatesPage::ExchangeRatesPage(QWidget* parent) : QWidget(parent), m_panel(new ExchangeRatesPanel) {
    setObjectName(QStringLiteral("ExchangeRatesPage"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    auto* back = new AppBackButton;
    TextBlock* title = TextBuilders::text(QStringLiteral("نرخ ارز"), 18, QFont::Bold, 1);
    title->setHorizontalAlignment(Qt::AlignHCenter);
    // The title stays in the middle: the other side keeps the back button's room.
    auto* balance = new QWidget;
    balance->setFixedWidth(back->sizeHint().width());
    row->addWidget(back);
    row->addWidget(title, 1, Qt::AlignVCenter);
    row->addWidget(balance);
    column->addWidget(bar);
    column->addWidget(m_panel, 1);
}

#include "moc_ExchangeRatesPage.cpp"
