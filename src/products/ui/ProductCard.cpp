// The catalogue's product card (avatar, names, badges, stock, price and its
// actions, with press-and-hold for selection) and the grid of cards.
#include "products/ui/ProductCard.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "products/ProductList.h"
#include "products/ui/ProductTones.h"
#include "products/ui/ProductsList.h"
#include "products/ui/ProductsUiParts.h"
#include "widgets/ElementStyle.h"
#include "widgets/LedgerTones.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
using ProductsUi::label;
using ProductsUi::listFieldText;
using ProductsUi::roundAction;

// The stock figure: the signed stock with its unit and a low-stock chip, or
// why there is none.
QWidget* stockFigure(JsonView product, int size) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("stockFigure"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (!Database::productTracksStock(product)) {
        auto* text = label(ProductList::_isService(product) ? QStringLiteral("بدون موجودی") : QStringLiteral("ردیابی نمی‌شود"),
                           int(size * 0.66), false, Database::mutedText());
        text->setObjectName(QStringLiteral("stockText"));
        row->addWidget(text);
        row->addStretch(1);
        return box;
    }
    const double stock = ProductList::_stock(product);
    const bool low = ProductList::_isLowStock(product);
    const LedgerTones tones = LedgerTones::of();
    const QColor colour = stock < 0 ? tones.danger() : low ? tones.warning() : QApplication::palette().color(QPalette::Text);
    const QString figure = AmountText::formatShown(stock);
    auto* number = label(figure, size, true, colour);
    number->setObjectName(QStringLiteral("stockText"));
    number->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(number);
    const QString unit = ProductList::_unitName(product);
    if (!unit.isEmpty() && unit != QStringLiteral("-")) row->addWidget(label(unit, int(size * 0.52), false, Database::mutedText()));
    if (low) {
        auto* chip = label(QStringLiteral("موجودی کم"), 10, true, tones.warning());
        chip->setObjectName(QStringLiteral("lowStockChip"));
        row->addWidget(chip);
    }
    row->addStretch(1);
    return box;
}

} // namespace

// --- The card ------------------------------------------------------------------

_ProductCard::_ProductCard(JsonView product, bool compact, bool phone, bool selected, bool selectionMode,
                           Actions actions, QWidget* parent)
    : QFrame(parent), m_tag(listFieldText(product, "Tag")), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("productCard"));
    setMinimumHeight(compact ? 166 : 178);
    const QString name = listFieldText(product, "Name");
    const QColor avatar = QColor::fromRgba(ProductList::avatarColor(name));
    const QColor border = selected ? ProductTones::products() : avatar;
    setStyleSheet(QStringLiteral("#productCard { border: %1px solid %2; border-radius: 16px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %3, stop:1 transparent); }")
                      .arg(selected ? 2 : 1)
                      .arg(border.name(), ElementStyle::hexWithAlpha(avatar, 28)));
    const bool phoneCompact = compact && phone;
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 10, 12, 10);
    auto* main = new QVBoxLayout;
    main->setSpacing(6);
    auto* top = new QHBoxLayout;
    QLabel* disc;
    if (selectionMode) {
        disc = label(selected ? QStringLiteral("✓") : QString(), 16, true, Qt::white);
        disc->setObjectName(QStringLiteral("checkCircle"));
        disc->setStyleSheet(disc->styleSheet() + (selected ? QStringLiteral(" background: %1; border-radius: 14px;").arg(ProductTones::products().name())
                                                           : QStringLiteral(" border: 1px solid %1; border-radius: 14px;").arg(Database::mutedText().name())));
    } else {
        disc = label(ProductList::_isService(product) ? QStringLiteral("⚙") : ProductList::productInitials(name), 14, true, Qt::white);
        disc->setObjectName(QStringLiteral("avatar"));
        disc->setStyleSheet(disc->styleSheet() + QStringLiteral(" background: %1; border-radius: 18px;").arg(Database::fillUnder(avatar).name()));
    }
    disc->setAlignment(Qt::AlignCenter);
    disc->setFixedSize(selectionMode ? 28 : 36, selectionMode ? 28 : 36);
    top->addWidget(disc);
    auto* names = new QVBoxLayout;
    // One line cut at its end, the whole name in the tooltip: a card is
    // narrower than many names.
    TextBlock* title = TextBuilders::text(name.isEmpty() ? QStringLiteral("(بدون نام)") : name, 14, QFont::Bold, 1);
    title->setObjectName(QStringLiteral("cardName"));
    title->setMinimumWidth(10);
    title->setToolTip(name);
    names->addWidget(title);
    names->addWidget(label(QStringLiteral("شناسه ") + AmountText::formatShown(ProductList::integerOf(product, "ID")), 11, false, Database::mutedText()));
    top->addLayout(names, 1);
    main->addLayout(top);
    auto* badges = new QHBoxLayout;
    const bool service = ProductList::_isService(product);
    badges->addWidget(label(service ? QStringLiteral("خدمت") : QStringLiteral("کالا"), 11, true, service ? ProductTones::purchase() : ProductTones::products()));
    const QString category = ProductList::productCategoryName(product);
    TextBlock* categoryBadge =
        TextBuilders::text(category.isEmpty() ? QStringLiteral("بدون دسته") : category, 11, std::nullopt, 1);
    categoryBadge->setColor(category.isEmpty() ? Database::mutedText() : avatar);
    categoryBadge->setToolTip(category);
    categoryBadge->setObjectName(QStringLiteral("categoryBadge"));
    badges->addWidget(categoryBadge, 1);
    main->addLayout(badges);
    auto* stockRow = new QHBoxLayout;
    if (!phoneCompact) stockRow->addWidget(label(QStringLiteral("موجودی"), 11, false, Database::mutedText()));
    stockRow->addWidget(stockFigure(product, phoneCompact ? 15 : compact ? 17 : 21), 1);
    main->addLayout(stockRow);
    if (const std::optional<ProductList::SalePrice> price = ProductList::_defaultSalePrice(product)) {
        auto* priceRow = new QHBoxLayout;
        auto* amount = label(AmountText::localizeFigure(AmountText::formatWhole(price->amount)), 13, true,
                             ProductTones::sale());
        amount->setObjectName(QStringLiteral("cardPrice"));
        priceRow->addWidget(amount);
        priceRow->addWidget(label(Database::moneyUnitName(price->currency), 11, false, Database::mutedText()));
        priceRow->addStretch(1);
        main->addLayout(priceRow);
    } else if (phoneCompact) {
        main->addSpacing(18);
    }
    main->addStretch(1);
    outer->addLayout(main, 1);
    if (!selectionMode) {
        QBoxLayout* bar = phoneCompact ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
        if (!service) {
            auto* history = roundAction(QStringLiteral("⟲"), QStringLiteral("تاریخچه تبادل"), ProductTones::products(), QStringLiteral("historyAction"));
            connect(history, &QAbstractButton::clicked, this, [this] { if (m_actions.history) m_actions.history(); });
            bar->addWidget(history);
        }
        auto* edit = roundAction(QStringLiteral("✎"), QStringLiteral("ویرایش"), ProductTones::purchase(), QStringLiteral("editAction"));
        connect(edit, &QAbstractButton::clicked, this, [this] { if (m_actions.edit) m_actions.edit(); });
        bar->addWidget(edit);
        auto* remove = roundAction(QStringLiteral("✕"), QStringLiteral("حذف"), LedgerTones::of().danger(), QStringLiteral("deleteAction"));
        connect(remove, &QAbstractButton::clicked, this, [this] { if (m_actions.remove) m_actions.remove(); });
        bar->addWidget(remove);
        bar->addStretch(1);
        if (phoneCompact) main->addLayout(bar);
        else outer->addLayout(bar);
    }
}

void _ProductCard::pressAndHold() {
    m_held = true;
    if (m_actions.longPress) m_actions.longPress();
}

void _ProductCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    m_held = false;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(timer, &QTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        pressAndHold();
    });
    timer->start();
    m_holdTimer = timer;
}

void _ProductCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QFrame::mouseReleaseEvent(event);
    if (m_holdTimer) m_holdTimer->deleteLater();
    m_holdTimer = nullptr;
    if (!m_held && rect().contains(event->position().toPoint()) && m_actions.tap) m_actions.tap();
    m_held = false;
}

// --- The grid ------------------------------------------------------------------

ProductGrid::ProductGrid(bool compact, bool phone, QWidget* parent) : QWidget(parent), m_compact(compact), m_phone(phone) {
    setObjectName(QStringLiteral("productGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ProductGrid::addCard(QWidget* card) {
    card->setParent(this);
    m_cards << card;
    place(width());
}

int ProductGrid::cardHeight() const {
    // The size's height, or what the tallest card's lines need (a phone's
    // small card puts its actions below its lines).
    int height = m_compact ? 166 : 178;
    for (const QWidget* card : m_cards) height = std::max(height, card->minimumSizeHint().height());
    return height;
}

int ProductGrid::heightForWidth(int width) const {
    const int n = ProductsList::gridColumns(width, m_compact, m_phone);
    const int gap = m_compact ? 10 : 14;
    const int rows = (int(m_cards.size()) + n - 1) / n;
    return rows == 0 ? 0 : rows * cardHeight() + (rows - 1) * gap;
}

QSize ProductGrid::sizeHint() const {
    return {1280, heightForWidth(1280)};
}

void ProductGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(width());
}

void ProductGrid::place(int width) {
    const int gap = m_compact ? 10 : 14;
    m_columns = ProductsList::gridColumns(width, m_compact, m_phone);
    const int cardWidth = std::max(1, (width - (m_columns - 1) * gap) / m_columns);
    const int cardHeight = this->cardHeight();
    for (int i = 0; i < m_cards.size(); ++i) {
        const int column = i % m_columns;
        const int row = i / m_columns;
        // Right to left: the first card stands at the right edge.
        const int x = width - (column + 1) * cardWidth - column * gap;
        m_cards[i]->setGeometry(x, row * (cardHeight + gap), cardWidth, cardHeight);
        m_cards[i]->show();
    }
    updateGeometry();
}

#include "moc_ProductCard.cpp"
