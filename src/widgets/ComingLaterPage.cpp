#include "widgets/ComingLaterPage.h"

#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/IconBox.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QString ComingLaterPage::note() {
    return QStringLiteral("این بخش در نسخه‌های بعدی آماده می‌شود");
}

QWidget* ComingLaterPage::panel(char32_t icon) {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("comingLater"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    if (icon)
        column->addWidget(
            new IconBox(icon, AppTheme::current().onSurfaceVariant(), {.box = 56, .glyphSize = 44}), 0,
            Qt::AlignHCenter);
    TextBlock* text = TextBuilders::mutedText(note(), 15);
    text->setObjectName(QStringLiteral("note"));
    text->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    column->addStretch(1);
    return holder;
}

ComingLaterPage::ComingLaterPage(const QString& title, char32_t icon, QWidget* parent)
    : QWidget(parent), m_title(title) {
    setObjectName(QStringLiteral("PlaceholderPage"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget;
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    auto* back = new AppBackButton;
    back->setObjectName(QStringLiteral("back"));
    row->addWidget(back);
    TextBlock* heading = TextBuilders::text(title, 18, QFont::Bold, 1);
    heading->setObjectName(QStringLiteral("title"));
    heading->setHorizontalAlignment(Qt::AlignHCenter);
    row->addWidget(heading, 1, Qt::AlignVCenter);
    // The title stays in the middle of the bar.
    row->addSpacing(back->sizeHint().width());
    column->addWidget(bar);
    column->addWidget(panel(icon), 1);
    setFocusProxy(back);
}
