#include "widgets/SearchTitleBar.h"

#include "widgets/AppBackButton.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ViewerAllowed.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

SearchTitleBar::SearchTitleBar(QWidget* page, Look look) : m_page(page), m_look(std::move(look)) {
    setObjectName(QStringLiteral("titleBar"));
    setAttribute(Qt::WA_StyledBackground);
    new QHBoxLayout(this);
    m_field = new QLineEdit(page);
    m_field->hide();
    m_field->setObjectName(QStringLiteral("search"));
    m_field->setPlaceholderText(m_look.placeholder);
    m_field->setFrame(false);
    m_field->setLayoutDirection(Qt::RightToLeft);
    viewerAllowed(m_field);
    connect(m_field, &QLineEdit::textChanged, this, &SearchTitleBar::textChanged);
    if (m_look.onSearch) {
        connect(this, &SearchTitleBar::textChanged, this,
                [this](const QString& text) { m_look.onSearch(text); });
        connect(this, &SearchTitleBar::searchClosed, this, [this] { m_look.onSearch(QString()); });
    }
}

QVBoxLayout* SearchTitleBar::mount(std::function<void()> onNew) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(this);
    auto* holder = new QWidget;
    auto* body = new QVBoxLayout(holder);
    body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(holder, 1);
    auto* outer = new QVBoxLayout(m_page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(content, {.onNew = std::move(onNew)}, true));
    return body;
}

void SearchTitleBar::openSearch() {
    m_open = true;
    redraw();
}

void SearchTitleBar::closeSearch() {
    m_open = false;
    m_field->clear();
    redraw();
    Q_EMIT searchClosed();
}

void SearchTitleBar::redraw() {
    const QColor tone = m_look.tone();
    setStyleSheet(QStringLiteral("#titleBar { background: %1; }").arg(ElementStyle::hexWithAlpha(tone, m_look.tint)));
    auto* line = static_cast<QHBoxLayout*>(layout());
    line->removeWidget(m_field);
    m_field->setParent(m_page);
    m_field->hide();
    PageKit::clearLayout(line);
    line->setContentsMargins(12, 8, 12, 8);
    line->addWidget(new AppBackButton(tone, [page = m_page] {
        if (Navigator* nav = PageKit::navigatorOf(page); nav && nav->top() == page) nav->pop();
    }));
    if (m_open) {
        m_field->setParent(this);
        line->addWidget(m_field, 1);
        m_field->show();
        m_field->setFocus(Qt::OtherFocusReason);
        QAbstractButton* close = ButtonBuilders::iconButton(m_look.closeGlyph, QStringLiteral("بستن جستجو"), m_look.tone);
        close->setObjectName(QStringLiteral("closeSearch"));
        connect(close, &QAbstractButton::clicked, this, [this] { closeSearch(); });
        line->addWidget(close);
        return;
    }
    line->addStretch(1);
    line->addWidget(new IconBox(m_look.icon, tone, {.box = 24, .glyphSize = 22}));
    TextBlock* title = TextBuilders::text(m_look.title, 18, QFont::Bold, 1);
    title->setObjectName(QStringLiteral("title"));
    title->setColor(tone);
    line->addWidget(title);
    line->addStretch(1);
    QAbstractButton* search = ButtonBuilders::iconButton(m_look.searchGlyph, QStringLiteral("جستجو"), m_look.tone);
    search->setObjectName(QStringLiteral("openSearch"));
    connect(search, &QAbstractButton::clicked, this, [this] { openSearch(); });
    line->addWidget(search);
    if (m_look.trailing) m_look.trailing(line);
}
