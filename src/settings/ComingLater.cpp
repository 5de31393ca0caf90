#include "settings/ComingLater.h"

#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/IconBox.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace ComingLater {

QWidget* panel(char32_t icon) {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("comingLater"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new IconBox(icon, AppTheme::current().onSurfaceVariant(), {.box = 56, .glyphSize = 44}),
                      0, Qt::AlignHCenter);
    TextBlock* note = TextBuilders::mutedText(kNote, 15);
    note->setObjectName(QStringLiteral("comingLaterNote"));
    note->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(note);
    column->addStretch(1);
    return holder;
}

QWidget* page(const QString& name, const QString& title, char32_t icon) {
    auto* page = new QWidget;
    page->setObjectName(name);
    page->setLayoutDirection(Qt::RightToLeft);
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget;
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    auto* back = new AppBackButton;
    row->addWidget(back);
    TextBlock* heading = TextBuilders::text(title, 18, QFont::Bold, 1);
    heading->setHorizontalAlignment(Qt::AlignHCenter);
    row->addWidget(heading, 1, Qt::AlignVCenter);
    row->addSpacing(back->sizeHint().width());
    column->addWidget(bar);
    column->addWidget(panel(icon), 1);
    return page;
}

} // namespace ComingLater
