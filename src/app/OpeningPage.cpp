#include "app/OpeningPage.h"

#include "widgets/AppTheme.h"
#include "widgets/BooksOpeningView.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kColumnWidth = 420;
} // namespace

OpeningPage::OpeningPage(QWidget* parent) : QWidget(parent), m_progress(new BooksOpeningView) {
    setObjectName(QStringLiteral("OpeningPage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QWidget;
    column->setMaximumWidth(kColumnWidth);
    auto* inner = new QVBoxLayout(column);
    inner->setContentsMargins(24, 0, 24, 0);
    inner->setSpacing(28);
    inner->addWidget(
        TextBuilders::themedText(QStringLiteral("توینل"), 34, QFont::Black, &TextBuilders::themeText, Qt::AlignHCenter));
    inner->addWidget(m_progress);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 4);
    row->addStretch(1);
    auto* root = new QVBoxLayout(this);
    root->addStretch(2);
    root->addLayout(row);
    root->addStretch(3);
}

#include "moc_OpeningPage.cpp"
