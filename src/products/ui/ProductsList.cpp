#include "products/ui/ProductsList.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/SortKeys.h"
#include "core/Units.h"
#include "products/ProductList.h"
#include "products/ProductRecord.h"
#include "products/ui/ExchangeHistoryDialog.h"
#include "products/ui/Newproduct.h"
#include "products/ui/ProductDetailDialog.h"
#include "products/ui/ProductTones.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/ShortcutLabel.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"
#include "widgets/ViewerAllowed.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kListSection = QStringLiteral("ProductsList");
const QString kCategories = QStringLiteral("ProductCategories");

QString listFieldText(JsonView record, const char* key) {
    return JsonFields::textOf(record, key);
}
JsonHold listedProducts() {
    return Database::productCTRL().view(kListSection);
}
long long integerOf(JsonView record, const char* key) {
    if (!record.is_object() || !record.contains(key)) return 0;
    const JsonView v = record[key];
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number()) return static_cast<long long>(v.get<double>());
    return 0;
}
QLabel* label(const QString& text, int size, bool bold = false, const QColor& colour = {}) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    QString css = QStringLiteral("font-size: %1px;").arg(size);
    if (bold) css += QStringLiteral(" font-weight: bold;");
    if (colour.isValid()) css += QStringLiteral(" color: %1;").arg(colour.name());
    l->setStyleSheet(css);
    return l;
}

QAbstractButton* roundAction(const QString& symbol, const QString& tooltip, const QColor& colour, const QString& name) {
    auto* b = new QToolButton;
    b->setText(symbol);
    b->setToolTip(tooltip);
    b->setObjectName(name);
    b->setFixedSize(30, 30);
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border-radius: 15px; border: none; font-size: 14px; }")
                         .arg(colour.name(), ElementStyle::hexWithAlpha(colour, 36)));
    return b;
}

void toast(QWidget* context, const QString& caption, const QString& text, GlassToastKind kind) {
    GlassToast::showGlassToast(text, {.caption = caption, .context = context, .icon = std::nullopt, .kind = kind});
}

// A category change the books did not take says why.
void toastCategoryNotStored(QWidget* context, const std::optional<WriteOutcome>& outcome) {
    if (!context || !outcome || outcome->isStored()) return;
    toast(context, QStringLiteral("ذخیره نشد"), outcome->reason, GlassToastKind::error);
}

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
    QString figure = AmountText::formatShown(std::abs(stock));
    if (stock < 0) figure = QStringLiteral("−") + figure;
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
    setFixedHeight(compact ? 166 : 178);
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
        disc->setStyleSheet(disc->styleSheet() + QStringLiteral(" background: %1; border-radius: 18px;").arg(avatar.name()));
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
    names->addWidget(label(QStringLiteral("شناسه ") + AmountText::formatShown(integerOf(product, "ID")), 11, false, Database::mutedText()));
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
        auto* amount = label(AmountText::localizeDigits(AmountText::formatWhole(price->amount)), 13, true,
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

int ProductGrid::heightForWidth(int width) const {
    const int n = ProductsList::gridColumns(width, m_compact, m_phone);
    const int gap = m_compact ? 10 : 14;
    const int rows = (int(m_cards.size()) + n - 1) / n;
    const int cardHeight = m_compact ? 166 : 178;
    return rows == 0 ? 0 : rows * cardHeight + (rows - 1) * gap;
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
    const int cardHeight = m_compact ? 166 : 178;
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

// --- The chips bar -----------------------------------------------------------------

_CategoryChipsBar::_CategoryChipsBar(const Entries& entries, const QString& selected, JsonView products,
                                     std::function<void(const QString&)> onChoose, std::function<void(int, int)> onReorder,
                                     QWidget* parent)
    : QWidget(parent), m_onReorder(std::move(onReorder)) {
    setObjectName(QStringLiteral("categoryChipsBar"));
    setFixedHeight(50);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (int i = 0; i < int(entries.size()); ++i) {
        const auto& [key, record] = entries[i];
        const bool all = key == QStringLiteral("All");
        const int count = all ? (products.is_array() ? int(products.size()) : 0) : ProductList::_members(products, key);
        QString name = listFieldText(record, "Name");
        if (name.isEmpty()) name = key;
        auto* chip = new QPushButton(QStringLiteral("%1  %2").arg(name, AmountText::formatShown(count)));
        chip->setObjectName(QStringLiteral("chip_") + key);
        chip->setProperty("chipKey", key);
        const bool chosen = key == selected;
        chip->setStyleSheet(chosen ? QStringLiteral("QPushButton { font-weight: bold; color: %1; background: %2; border: 2px solid %1; border-radius: 16px; padding: 6px 12px; }")
                                         .arg(ProductTones::products().name(), QColor(ProductTones::products().red(), ProductTones::products().green(), ProductTones::products().blue(), 36).name(QColor::HexArgb))
                                   : QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 16px; padding: 6px 12px; }")
                                         .arg(LedgerTones::line(AppTheme::current()).name()));
        connect(chip, &QPushButton::clicked, this, [this, onChoose, key] {
            if (!m_dragging && onChoose) onChoose(key);
        });
        if (!all) chip->installEventFilter(this);
        m_chips << chip;
        row->addWidget(chip);
    }
    row->addStretch(1);
}

int _CategoryChipsBar::dropIndex(int from, int x) const {
    // The chips after "All", in their order; the dragged chip is taken out.
    int index = 1;
    for (int i = 1; i < m_chips.size(); ++i) {
        if (i == from) continue;
        const QRect r = m_chips[i]->geometry();
        const bool past = layoutDirection() == Qt::RightToLeft ? x < r.center().x() : x > r.center().x();
        if (past) ++index;
    }
    return index;
}

bool _CategoryChipsBar::eventFilter(QObject* watched, QEvent* event) {
    auto* chip = qobject_cast<QAbstractButton*>(watched);
    const int index = chip ? int(m_chips.indexOf(chip)) : -1;
    if (index <= 0) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        m_dragFrom = index;
        m_dragging = false;
        m_pressAt = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseMove && m_dragFrom == index) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if ((at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) m_dragging = true;
    } else if (event->type() == QEvent::MouseButtonRelease && m_dragFrom == index) {
        const int from = m_dragFrom;
        m_dragFrom = -1;
        if (m_dragging) {
            const int x = chip->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()).x();
            const int to = dropIndex(from, x);
            QTimer::singleShot(0, this, [this] { m_dragging = false; });
            if (to != from && m_onReorder) m_onReorder(from, to);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- The categories manager ------------------------------------------------------------

_CategoryManagerDialog::_CategoryManagerDialog(std::function<void(const QString&)> onDeleted, QWidget* parent)
    : QWidget(parent), m_onDeleted(std::move(onDeleted)) {
    setObjectName(QStringLiteral("categoryManager"));
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* note = label(QStringLiteral("دسته‌بندی‌ها برای مرتب کردن و فیلتر کالاها — ترتیب را با کشیدن تغییر دهید"), 11, false,
                       Database::mutedText());
    column->addWidget(note);
    m_countPill = label(QString(), 12, true, ProductTones::products());
    column->addWidget(m_countPill);
    auto* createRow = new QHBoxLayout;
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("newCategoryName"));
    m_name->setPlaceholderText(QStringLiteral("نام دسته‌بندی جدید، مثلاً «لوازم التحریر»"));
    auto* add = ButtonBuilders::filledButton(QStringLiteral("افزودن"), ProductTones::products());
    add->setObjectName(QStringLiteral("createCategory"));
    connect(add, &QPushButton::clicked, this, [this] { _create(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { _create(); });
    createRow->addWidget(m_name, 1);
    createRow->addWidget(add);
    column->addLayout(createRow);
    auto* rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rows);
    rebuild();
}

void _CategoryManagerDialog::rebuild() {
    PageKit::clearLayout(m_rows);
    const auto categories = ProductList::_categories();
    static_cast<QLabel*>(m_countPill)->setText(QStringLiteral("تعداد دسته: ") + AmountText::formatShown(int(categories.size())));
    if (categories.empty()) {
        m_rows->addWidget(label(QStringLiteral("هنوز دسته‌بندی‌ای ساخته نشده"), 13, false, Database::mutedText()));
        return;
    }
    const JsonHold products = listedProducts();
    for (int i = 0; i < int(categories.size()); ++i) {
        const QString tag = categories[i].first;
        QString name = listFieldText(categories[i].second, "Name");
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("categoryRow_") + tag);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 2, 4, 2);
        auto* up = roundAction(QStringLiteral("▲"), QStringLiteral("بالا"), ProductTones::products(), QStringLiteral("moveUp"));
        up->setEnabled(i > 0);
        connect(up, &QAbstractButton::clicked, this, [this, i] { _reorder(i, i - 1); });
        line->addWidget(up);
        if (!LedgerUi::isPhoneWidth(this)) line->addWidget(label(AmountText::localizeDigits(QString::number(i + 1)), 11, true, ProductTones::products()));
        auto* title = label(name, 13, true);
        title->setObjectName(QStringLiteral("categoryName"));
        line->addWidget(title, 1);
        line->addWidget(label(AmountText::formatShown(ProductList::_members(products, tag)) + QStringLiteral(" مورد"), 11, false, Database::mutedText()));
        auto* rename = roundAction(QStringLiteral("✎"), QStringLiteral("تغییر نام"), ProductTones::purchase(), QStringLiteral("renameCategory"));
        connect(rename, &QAbstractButton::clicked, this, [this, tag, name] { _rename(tag, name); });
        line->addWidget(rename);
        auto* remove = roundAction(QStringLiteral("✕"), QStringLiteral("حذف دسته‌بندی"), LedgerTones::of().danger(), QStringLiteral("deleteCategory"));
        connect(remove, &QAbstractButton::clicked, this, [this, tag, name] { _delete(tag, name); });
        line->addWidget(remove);
        m_rows->addWidget(row);
    }
}

QCoro::Task<void> _CategoryManagerDialog::_create() {
    QPointer<_CategoryManagerDialog> self(this);
    QCoro::Task<std::optional<ProductList::AddedCategory>> adding = ProductList::addProductCategory(m_name->text());
    const std::optional<ProductList::AddedCategory> added = co_await std::move(adding);
    if (!self) co_return;
    if (added) m_name->clear();
    rebuild();
}

QCoro::Task<void> _CategoryManagerDialog::_rename(QString tag, QString currentName) {
    QPointer<_CategoryManagerDialog> self(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* field = new QLineEdit(currentName);
    field->setObjectName(QStringLiteral("renameField"));
    field->setPlaceholderText(QStringLiteral("نام جدید"));
    column->addWidget(field);
    auto* cancel = ButtonBuilders::textButton(QStringLiteral("انصراف"), ProductTones::products());
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* save = ButtonBuilders::filledButton(QStringLiteral("ذخیره"), ProductTones::products());
    save->setObjectName(QStringLiteral("confirm"));
    QString typed = currentName;
    connect(field, &QLineEdit::textChanged, body, [&typed](const QString& t) { typed = t; });
    connect(cancel, &QPushButton::clicked, body, [cancel] { AppDialog::close(cancel, QVariant(false)); });
    connect(save, &QPushButton::clicked, body, [save] { AppDialog::close(save, QVariant(true)); });
    connect(field, &QLineEdit::returnPressed, body, [save] { AppDialog::close(save, QVariant(true)); });
    AppDialogShellOptions options;
    options.subtitle = currentName;
    options.actions = QList<QWidget*>{cancel, save};
    options.maxWidth = 420;
    QCoro::Task<std::optional<bool>> shown =
        AppDialog::showAppDialog<bool>(this, ProductTones::products(), Glyphs::edit, QStringLiteral("تغییر نام دسته‌بندی"), body, options);
    const std::optional<bool> answer = co_await std::move(shown);
    if (!answer || !*answer) co_return;
    QCoro::Task<std::optional<WriteOutcome>> renaming = ProductList::renameCategory(tag, currentName, typed);
    const std::optional<WriteOutcome> outcome = co_await std::move(renaming);
    toastCategoryNotStored(self, outcome);
    if (self) rebuild();
}

QCoro::Task<void> _CategoryManagerDialog::_delete(QString tag, QString name) {
    QPointer<_CategoryManagerDialog> self(this);
    const int members = ProductList::_members(listedProducts(), tag);
    const QString message = members > 0
                                ? QStringLiteral("دسته‌بندی «") + name + QStringLiteral("» حذف شود؟ ") +
                                      AmountText::formatNumber(members) +
                                      QStringLiteral(" کالا/خدمت در این دسته‌اند و بدون دسته می‌شوند؛ خودِ کالاها حذف نمی‌شوند.")
                                : QStringLiteral("دسته‌بندی «") + name + QStringLiteral("» حذف شود؟");
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asked = AppDialog::showConfirmDialog(this, ProductTones::products(), Glyphs::deleteIcon, QStringLiteral("حذف دسته‌بندی"),
                                                           message, QStringLiteral("حذف دسته‌بندی"), options);
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !self) co_return;
    QCoro::Task<WriteOutcome> deleting = ProductList::deleteCategory(tag);
    const WriteOutcome outcome = co_await std::move(deleting);
    if (outcome.status != WriteOutcome::Status::refused && m_onDeleted) m_onDeleted(tag);
    toastCategoryNotStored(self, outcome);
    if (self) rebuild();
}

QCoro::Task<void> _CategoryManagerDialog::_reorder(int oldIndex, int newIndex) {
    QPointer<_CategoryManagerDialog> self(this);
    QCoro::Task<std::optional<WriteOutcome>> moving = ProductList::reorderCategoriesInManager(oldIndex, newIndex);
    const std::optional<WriteOutcome> outcome = co_await std::move(moving);
    toastCategoryNotStored(self, outcome);
    if (self) rebuild();
}

// --- The page ----------------------------------------------------------------------------

ProductsList::ProductsList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProductsList"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* content = new QWidget;
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto* shortcuts = new PageShortcuts(content, {.onNew = [this] { _openProductForm(); }});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(shortcuts);
    const auto redraw = [this](const QString& key) {
        if (key == kListSection || key == kCategories) _refresh();
    };
    connect(&Database::productCTRL(), &DataController::changed, this, redraw);
    connect(&Database::mainCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QStringLiteral("productsCardSize")) _refresh();
    });
    rebuildNow();
}

bool ProductsList::compactCards() const {
    return Database::mainCTRL().productsCardSize() != QStringLiteral("normal") &&
           (Database::mainCTRL().productsCardSize().isEmpty() || Database::mainCTRL().productsCardSize() == QStringLiteral("compact"));
}

std::vector<JsonView> ProductsList::_filteredProducts(JsonView products, const ProductFilters& filters) {
    std::vector<JsonView> result;
    if (!products.is_array()) return result;
    const QString query = AmountText::searchKey(filters.query.trimmed());
    for (JsonView p : products) {
        if (!p.is_object()) continue;
        const QString type = listFieldText(p, "Type").isEmpty() ? QStringLiteral("product") : listFieldText(p, "Type");
        if (filters.type != QStringLiteral("all") && type != filters.type) continue;
        if (filters.category != QStringLiteral("All") && listFieldText(p, "CategoryTag") != filters.category) continue;
        if (!query.isEmpty() && !AmountText::searchKey(listFieldText(p, "Name")).contains(query) &&
            !AmountText::searchKey(listFieldText(p, "Code")).contains(query) && !AmountText::searchKey(listFieldText(p, "Barcode")).contains(query))
            continue;
        result.push_back(p);
    }
    const QString key = filters.sortKey;
    const bool ascending = filters.ascending;
    // Each key made once per product (a price is read from its list), not at
    // every comparison.
    const auto sortBy = [&result, ascending](auto keyOf) {
        SortKeys::stableSortBy(result, keyOf, [ascending](const auto& a, const auto& b) { return ascending ? a < b : b < a; });
    };
    if (key == QStringLiteral("id")) {
        sortBy([](JsonView p) { return integerOf(p, "ID"); });
    } else if (key == QStringLiteral("price")) {
        sortBy([](JsonView p) {
            const auto price = ProductList::_defaultSalePrice(p);
            return price ? price->amount : 0.0;
        });
    } else if (key == QStringLiteral("stock")) {
        sortBy([](JsonView p) { return ProductList::_stock(p); });
    } else if (key == QStringLiteral("recent")) {
        sortBy([](JsonView p) { return p.contains("UpdatedAt") ? integerOf(p, "UpdatedAt") : integerOf(p, "CreatedAt"); });
    } else {
        sortBy([](JsonView p) { return listFieldText(p, "Name").toLower(); });
    }
    return result;
}

int ProductsList::gridColumns(int width, bool compact, bool phone) {
    const int gap = compact ? 10 : 14;
    const int target = compact ? (phone ? 150 : 215) : 290;
    const int n = (width + gap) / (target + gap);
    return std::clamp(n, 1, compact ? 7 : 5);
}

std::vector<std::pair<QString, Json>> ProductsList::_categoryEntries() {
    std::vector<std::pair<QString, Json>> entries;
    Json all = Json::object();
    all["Name"] = "همه";
    entries.emplace_back(QStringLiteral("All"), all);
    for (auto& entry : ProductList::_categories())
        entries.push_back(entry);
    return entries;
}

void ProductsList::setTypeFilter(const QString& type) {
    m_filters.type = type;
    _refresh();
}
void ProductsList::setCategory(const QString& tag) {
    m_filters.category = tag;
    _refresh();
}
void ProductsList::setSort(const QString& key) {
    m_filters.sortKey = key;
    _refresh();
}
void ProductsList::setSearchText(const QString& text) {
    m_filters.query = text;
    _refresh();
}

QList<_ProductCard*> ProductsList::cards() const {
    QList<_ProductCard*> found;
    if (!m_grid) return found;
    for (_ProductCard* card : m_grid->findChildren<_ProductCard*>(QString(), Qt::FindDirectChildrenOnly))
        found << card;
    return found;
}

QStringList ProductsList::visibleTags() const {
    QStringList tags;
    const JsonHold products = listedProducts();
    for (JsonView p : _filteredProducts(products, m_filters))
        tags << listFieldText(p, "Tag");
    return tags;
}

void ProductsList::_toggleSelect(const QString& tag) {
    if (m_selected.contains(tag)) {
        m_selected.remove(tag);
        if (m_selected.isEmpty()) m_selectionMode = false;
    } else {
        m_selected.insert(tag);
    }
    _refresh();
}

void ProductsList::_exitSelection() {
    m_selected.clear();
    m_selectionMode = false;
    _refresh();
}

void ProductsList::_toggleSelectAll() {
    const QStringList visible = visibleTags();
    const bool all = !visible.isEmpty() && std::all_of(visible.begin(), visible.end(), [this](const QString& t) { return m_selected.contains(t); });
    if (all) {
        _exitSelection();
        return;
    }
    for (const QString& t : visible)
        m_selected.insert(t);
    _refresh();
}

void ProductsList::_openProductForm(std::optional<Json> editData) {
    auto* form = new Newproduct(std::move(editData));
    QPointer<ProductsList> self(this);
    connect(form, &QObject::destroyed, this, [self] {
        if (self) self->_refresh();
    });
    PageKit::openPage(this, form);
}

void ProductsList::_openHistory(const Json& product) {
    ExchangeHistory::showProductExchangeHistory(this, product);
}

QCoro::Task<void> ProductsList::_showMoveCategoryDialog() {
    if (m_selected.isEmpty()) co_return;
    QPointer<ProductsList> self(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto choice = std::make_shared<QString>(QStringLiteral("__none__"));
    QList<std::pair<QString, QString>> options{{QString(), QStringLiteral("بدون دسته")}};
    for (const auto& [tag, record] : ProductList::_categories()) {
        const QString name = listFieldText(record, "Name");
        options.append({tag, name.isEmpty() ? tag : name});
    }
    QList<QPushButton*> rows;
    for (const auto& [value, text] : options) {
        auto* row = new QPushButton(QStringLiteral("○  ") + text);
        row->setObjectName(QStringLiteral("choice_") + value);
        row->setFlat(true);
        rows << row;
        column->addWidget(row);
    }
    for (int i = 0; i < rows.size(); ++i) {
        const QString value = options[i].first;
        QObject::connect(rows[i], &QPushButton::clicked, body, [rows, options, i, value, choice] {
            *choice = value;
            for (int j = 0; j < rows.size(); ++j) {
                rows[j]->setText((j == i ? QStringLiteral("●  ") : QStringLiteral("○  ")) + options[j].second);
                rows[j]->setStyleSheet(j == i ? QStringLiteral("font-weight: bold;") : QString());
            }
        });
    }
    auto* cancel = ButtonBuilders::textButton(QStringLiteral("انصراف"), ProductTones::products());
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* apply = ButtonBuilders::filledButton(QStringLiteral("اعمال"), ProductTones::products());
    apply->setObjectName(QStringLiteral("confirm"));
    connect(cancel, &QPushButton::clicked, body, [cancel] { AppDialog::close(cancel, QVariant(false)); });
    connect(apply, &QPushButton::clicked, body, [apply] { AppDialog::close(apply, QVariant(true)); });
    AppDialogShellOptions shell;
    shell.subtitle = AmountText::formatNumber(int(m_selected.size())) + QStringLiteral(" مورد انتخاب شده");
    shell.actions = QList<QWidget*>{cancel, apply};
    shell.maxWidth = 440;
    QCoro::Task<std::optional<bool>> shown =
        AppDialog::showAppDialog<bool>(this, ProductTones::products(), Glyphs::dashboard, QStringLiteral("تغییر دسته‌بندی"), body, shell);
    const std::optional<bool> answer = co_await std::move(shown);
    if (!self || !answer || !*answer || *choice == QStringLiteral("__none__")) co_return;
    const QStringList tags(m_selected.begin(), m_selected.end());
    const QString target = *choice;
    std::function<bool(Json&)> move = [tags, target](Json& products) {
        return ProductRecord::moveToCategory(products, tags, target);
    };
    QCoro::Task<std::optional<WriteOutcome>> moving = ProductRecord::changeProducts(move);
    const std::optional<WriteOutcome> outcome = co_await std::move(moving);
    if (!self) co_return;
    if (outcome && !outcome->isStored()) toast(this, QStringLiteral("ذخیره نشد"), outcome->reason, GlassToastKind::warning);
    _exitSelection();
}

QCoro::Task<void> ProductsList::_deleteSelected() {
    if (m_selected.isEmpty()) co_return;
    QPointer<ProductsList> self(this);
    const QString count = AmountText::formatNumber(int(m_selected.size()));
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asked = AppDialog::showConfirmDialog(this, ProductTones::products(), Glyphs::deleteIcon, QStringLiteral("حذف کالاها"),
                                                           count + QStringLiteral(" مورد حذف شود؟ این کار قابل بازگشت نیست."),
                                                           QStringLiteral("حذف"), options);
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !self) co_return;
    const QStringList tags(m_selected.begin(), m_selected.end());
    std::function<bool(Json&)> remove = [tags](Json& products) {
        bool changed = false;
        for (const QString& tag : tags)
            changed = ProductRecord::removeProduct(products, tag) || changed;
        return changed;
    };
    QCoro::Task<std::optional<WriteOutcome>> removing = ProductRecord::changeProducts(remove);
    const std::optional<WriteOutcome> outcome = co_await std::move(removing);
    if (!self) co_return;
    _exitSelection();
    if (outcome && outcome->isStored())
        toast(this, QStringLiteral("حذف شد"), count + QStringLiteral(" مورد حذف شد"), GlassToastKind::success);
    else if (outcome)
        toast(this, QStringLiteral("ذخیره نشد"), outcome->reason, GlassToastKind::warning);
}

QCoro::Task<void> ProductsList::_deleteProduct(Json product) {
    QPointer<ProductsList> self(this);
    const QString name = listFieldText(product, "Name");
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asked = AppDialog::showConfirmDialog(
        this, ProductTones::products(), Glyphs::deleteIcon, QStringLiteral("حذف کالا/خدمت"),
        QStringLiteral("«") + name + QStringLiteral("» حذف شود؟ این کار قابل بازگشت نیست."), QStringLiteral("حذف"), options);
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !self) co_return;
    QCoro::Task<std::optional<WriteOutcome>> removing = ProductRecord::deleteProduct(listFieldText(product, "Tag"));
    const std::optional<WriteOutcome> outcome = co_await std::move(removing);
    if (!self) co_return;
    _refresh();
    if (outcome && outcome->isStored())
        toast(this, QStringLiteral("حذف شد"), QStringLiteral("«") + name + QStringLiteral("» حذف شد"), GlassToastKind::success);
    else if (outcome)
        toast(this, QStringLiteral("ذخیره نشد"), outcome->reason, GlassToastKind::warning);
}

QCoro::Task<void> ProductsList::_reorderCategories(int oldIndex, int newIndex) {
    QPointer<ProductsList> self(this);
    QCoro::Task<std::optional<WriteOutcome>> moving = ProductList::_reorderCategories(oldIndex, newIndex);
    const std::optional<WriteOutcome> outcome = co_await std::move(moving);
    toastCategoryNotStored(self, outcome);
    if (self) _refresh();
}

void ProductsList::_refresh() {
    // Redraws wait for the event loop: a press being handled may belong to a
    // widget that the redraw replaces.
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] { rebuildNow(); });
}

void ProductsList::rebuildNow() {
    m_refreshQueued = false;
    PageKit::clearLayout(m_layout);
    m_grid = nullptr;
    m_layout->addWidget(buildHeader());
    m_layout->addWidget(buildBody(), 1);
    emit redrawn();
}

QWidget* ProductsList::buildHeader() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("header"));
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    const LedgerTones tones = LedgerTones::of();
    if (m_selectionMode) {
        auto* close = ButtonBuilders::iconButton(Glyphs::close, QStringLiteral("لغو انتخاب"), [] { return ProductTones::products(); });
        close->setObjectName(QStringLiteral("exitSelection"));
        connect(close, &QAbstractButton::clicked, this, [this] { _exitSelection(); });
        row->addWidget(close);
        auto* title = label(AmountText::formatShown(int(m_selected.size())) + QStringLiteral(" مورد انتخاب شد"), 16, true, ProductTones::products());
        title->setObjectName(QStringLiteral("selectionTitle"));
        row->addWidget(title, 1);
        auto* move = ButtonBuilders::iconButton(Glyphs::dashboard, QStringLiteral("تغییر دسته‌بندی"), [] { return ProductTones::products(); });
        move->setObjectName(QStringLiteral("bulkMove"));
        connect(move, &QAbstractButton::clicked, this, [this] { _showMoveCategoryDialog(); });
        auto* remove = ButtonBuilders::iconButton(Glyphs::deleteIcon, QStringLiteral("حذف انتخاب‌شده‌ها"), [] { return LedgerTones::of().danger(); });
        remove->setObjectName(QStringLiteral("bulkDelete"));
        connect(remove, &QAbstractButton::clicked, this, [this] { _deleteSelected(); });
        const QStringList visible = visibleTags();
        const bool all = !visible.isEmpty() && std::all_of(visible.begin(), visible.end(), [this](const QString& t) { return m_selected.contains(t); });
        auto* toggle = ButtonBuilders::iconButton(all ? Glyphs::remove : Glyphs::checklist, all ? QStringLiteral("لغو همه") : QStringLiteral("انتخاب همه"), [] { return ProductTones::products(); });
        toggle->setObjectName(QStringLiteral("selectAll"));
        connect(toggle, &QAbstractButton::clicked, this, [this] { _toggleSelectAll(); });
        row->addWidget(move);
        row->addWidget(remove);
        row->addWidget(toggle);
        (void)tones;
        return bar;
    }
    row->addWidget(new AppBackButton(ProductTones::products()));
    if (m_searchOpen) {
        auto* field = viewerAllowed(new QLineEdit(m_filters.query));
        field->setObjectName(QStringLiteral("searchField"));
        field->setPlaceholderText(QStringLiteral("جستجو در نام، کد یا بارکد..."));
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            // Only the body follows the typing; the field keeps the focus.
            m_filters.query = text;
            if (m_layout->count() > 1) {
                QLayoutItem* item = m_layout->takeAt(1);
                if (item->widget()) item->widget()->deleteLater();
                delete item;
                m_grid = nullptr;
                m_layout->addWidget(buildBody(), 1);
                emit redrawn();
            }
        });
        row->addWidget(field, 1);
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        auto* close = ButtonBuilders::iconButton(Glyphs::close, QStringLiteral("بستن"), [] { return ProductTones::products(); });
        close->setObjectName(QStringLiteral("closeSearch"));
        connect(close, &QAbstractButton::clicked, this, [this] {
            m_searchOpen = false;
            m_filters.query.clear();
            _refresh();
        });
        row->addWidget(close);
        return bar;
    }
    auto* title = label(QStringLiteral("کالا و خدمات"), 18, true, ProductTones::products());
    title->setObjectName(QStringLiteral("pageTitle"));
    row->addWidget(title, 1);
    auto* search = ButtonBuilders::iconButton(Glyphs::search, QStringLiteral("جستجو"), [] { return ProductTones::products(); });
    search->setObjectName(QStringLiteral("searchButton"));
    connect(search, &QAbstractButton::clicked, this, [this] {
        m_searchOpen = true;
        _refresh();
    });
    row->addWidget(search);
    auto* direction = ButtonBuilders::iconButton(m_filters.ascending ? Glyphs::arrowUpward : Glyphs::arrowDownward,
                                                 m_filters.ascending ? QStringLiteral("صعودی") : QStringLiteral("نزولی"), [] { return ProductTones::products(); });
    direction->setObjectName(QStringLiteral("sortDirection"));
    connect(direction, &QAbstractButton::clicked, this, [this] {
        m_filters.ascending = !m_filters.ascending;
        _refresh();
    });
    row->addWidget(direction);
    auto* sort = new QToolButton;
    sort->setObjectName(QStringLiteral("sortMenu"));
    sort->setText(QStringLiteral("مرتب‌سازی"));
    sort->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 12px; border: none; padding: 4px 8px; }").arg(ProductTones::products().name()));
    sort->setToolTip(QStringLiteral("مرتب‌سازی"));
    sort->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(sort);
    const QList<std::pair<QString, QString>> keys{{QStringLiteral("name"), QStringLiteral("نام")},
                                                  {QStringLiteral("id"), QStringLiteral("شناسه")},
                                                  {QStringLiteral("price"), QStringLiteral("قیمت فروش")},
                                                  {QStringLiteral("stock"), QStringLiteral("موجودی")},
                                                  {QStringLiteral("recent"), QStringLiteral("جدیدترین")}};
    for (const auto& [key, text] : keys) {
        QAction* action = menu->addAction(key == m_filters.sortKey ? text + QStringLiteral("  ✓") : text);
        action->setData(key);
        if (key == m_filters.sortKey) {
            QFont f = action->font();
            f.setBold(true);
            action->setFont(f);
        }
        connect(action, &QAction::triggered, this, [this, key] { setSort(key); });
    }
    sort->setMenu(menu);
    row->addWidget(sort);
    if (!LedgerUi::isPhoneWidth(this)) {
        auto* add = ButtonBuilders::filledShortcutButton(QStringLiteral("کالا/خدمت جدید"), QStringLiteral("N"), ProductTones::products());
        add->setObjectName(QStringLiteral("newProduct"));
        connect(add, &QPushButton::clicked, this, [this] { _openProductForm(); });
        row->addWidget(add);
    }
    return bar;
}

QWidget* ProductsList::summary(JsonView products) {
    int goods = 0, services = 0, low = 0;
    if (products.is_array())
        for (JsonView p : products) {
            if (!p.is_object()) continue;
            ProductList::_isService(p) ? ++services : ++goods;
            if (ProductList::_isLowStock(p)) ++low;
        }
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("summary"));
    auto* wrap = new WrapLayout(box);
    const LedgerTones tones = LedgerTones::of();
    const auto figure = [](int n) { return AmountText::formatShown(n); };
    wrap->addWidget(new LedgerStat(QStringLiteral("کالا"), figure(goods), QStringLiteral("مورد"), Glyphs::storefront, ProductTones::products()));
    wrap->addWidget(new LedgerStat(QStringLiteral("خدمت"), figure(services), QStringLiteral("مورد"), Glyphs::tune, ProductTones::purchase()));
    wrap->addWidget(new LedgerStat(QStringLiteral("موجودی کم"), figure(low), QStringLiteral("مورد"), Glyphs::warning,
                                   low > 0 ? tones.warning() : Database::mutedText()));
    return box;
}

QWidget* ProductsList::buildBody() {
    const JsonHold products = listedProducts();
    const bool phone = LedgerUi::isPhoneWidth(this);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("body"));
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    if (!products.is_array() || products.empty()) {
        auto* empty = new EmptyStateCard(Glyphs::storefront, QStringLiteral("هنوز کالا یا خدمتی ثبت نشده"),
                                         QStringLiteral("کالاهایی که می‌خرید و می‌فروشید و خدماتی که ارائه می‌دهید را اینجا ثبت کنید تا در فاکتورها انتخاب شوند و موجودی‌شان دنبال شود."),
                                         QStringLiteral("افزودن کالا/خدمت"), Glyphs::add, [this] { _openProductForm(); }, ProductTones::products());
        empty->setObjectName(QStringLiteral("emptyState"));
        holderLayout->addWidget(empty);
        return holder;
    }
    PageKit::Column column = PageKit::centredColumn(1280);
    // The grid's columns follow its width: a scroll bar that came and went
    // with the height would change the width, the columns and the height
    // again, each resize asking for the next until the stack ran out.
    column.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QVBoxLayout* body = column.layout;
    body->setContentsMargins(16, 12, 16, 24);
    body->setSpacing(12);
    body->addWidget(summary(products));

    auto* types = new QWidget;
    auto* typeRow = new QHBoxLayout(types);
    typeRow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [value, text] : QList<std::pair<QString, QString>>{{QStringLiteral("all"), QStringLiteral("همه")},
                                                                        {QStringLiteral("product"), QStringLiteral("کالا")},
                                                                        {QStringLiteral("service"), QStringLiteral("خدمت")}}) {
        auto* segment = value == m_filters.type ? ButtonBuilders::tonalButton(text, ProductTones::products()) : ButtonBuilders::outlinedButton(text, ProductTones::products());
        segment->setObjectName(QStringLiteral("type_") + value);
        const QString v = value;
        connect(segment, &QPushButton::clicked, this, [this, v] { setTypeFilter(v); });
        typeRow->addWidget(segment);
    }
    typeRow->addStretch(1);
    body->addWidget(types);

    auto* chips = new _CategoryChipsBar(
        _categoryEntries(), m_filters.category, products, [this](const QString& key) { setCategory(key); },
        [this](int from, int to) { _reorderCategories(from, to); });
    auto* manage = ButtonBuilders::outlinedButton(QStringLiteral("مدیریت دسته‌بندی‌ها"), ProductTones::products());
    manage->setObjectName(QStringLiteral("manageCategories"));
    connect(manage, &QPushButton::clicked, this, [this] {
        QPointer<ProductsList> self(this);
        auto* manager = new _CategoryManagerDialog([self](const QString& tag) {
            if (self && self->m_filters.category == tag) self->setCategory(QStringLiteral("All"));
        });
        auto* close = ButtonBuilders::filledButton(QStringLiteral("بستن"), ProductTones::products());
        close->setObjectName(QStringLiteral("closeManager"));
        connect(close, &QPushButton::clicked, manager, [close] { AppDialog::close(close); });
        AppDialogShellOptions options;
        options.actions = QList<QWidget*>{close};
        options.maxWidth = 560;
        AppDialog::showAppDialog(this, ProductTones::products(), Glyphs::dashboard, QStringLiteral("مدیریت دسته‌بندی‌ها"), manager, options);
    });
    auto* sizes = new QWidget;
    auto* sizeRow = new QHBoxLayout(sizes);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    const bool compact = compactCards();
    for (const auto& [value, tip] : QList<std::pair<QString, QString>>{{QStringLiteral("normal"), QStringLiteral("کارت عادی")},
                                                                      {QStringLiteral("compact"), QStringLiteral("کارت فشرده")}}) {
        const bool chosen = (value == QStringLiteral("compact")) == compact;
        auto* segment = chosen ? ButtonBuilders::tonalButton(value == QStringLiteral("compact") ? QStringLiteral("▦") : QStringLiteral("▭"), ProductTones::products())
                               : ButtonBuilders::outlinedButton(value == QStringLiteral("compact") ? QStringLiteral("▦") : QStringLiteral("▭"), ProductTones::products());
        segment->setObjectName(QStringLiteral("size_") + value);
        segment->setToolTip(tip);
        const QString v = value;
        connect(segment, &QPushButton::clicked, this, [v] { Database::mainCTRL().setProductsCardSize(v); });
        sizeRow->addWidget(segment);
    }
    if (phone) {
        body->addWidget(chips);
        auto* line = new QHBoxLayout;
        line->addWidget(manage);
        line->addStretch(1);
        line->addWidget(sizes);
        body->addLayout(line);
    } else {
        auto* line = new QHBoxLayout;
        line->addWidget(chips, 1);
        line->addWidget(manage);
        line->addWidget(sizes);
        body->addLayout(line);
    }

    const std::vector<JsonView> shown = _filteredProducts(products, m_filters);
    if (shown.empty()) {
        auto* none = new QWidget;
        none->setObjectName(QStringLiteral("noResults"));
        auto* noneColumn = new QVBoxLayout(none);
        auto* head = label(QStringLiteral("نتیجه‌ای یافت نشد"), 15, true);
        head->setAlignment(Qt::AlignCenter);
        auto* hint = label(QStringLiteral("نوع، دسته‌بندی یا جستجو را تغییر دهید"), 12, false, Database::mutedText());
        hint->setAlignment(Qt::AlignCenter);
        noneColumn->addWidget(head);
        noneColumn->addWidget(hint);
        body->addWidget(none);
    } else {
        m_grid = new ProductGrid(compact, phone);
        for (JsonView product : shown) {
            const QString tag = listFieldText(product, "Tag");
            _ProductCard::Actions actions;
            QPointer<ProductsList> self(this);
            // The actions keep the list they were drawn from and copy the
            // record only when used.
            actions.tap = [self, tag, product, products] {
                if (!self) return;
                if (self->m_selectionMode) {
                    self->_toggleSelect(tag);
                    return;
                }
                ProductDetail::showProductDetailDialog(
                    self, product.toJson(), [self](const Json& p) { if (self) self->_openProductForm(p); },
                    [self](const Json& p) { if (self) self->_openHistory(p); });
            };
            actions.longPress = [self, tag] {
                if (!self) return;
                self->m_selectionMode = true;
                self->_toggleSelect(tag);
            };
            actions.edit = [self, product, products] { if (self) self->_openProductForm(product.toJson()); };
            actions.remove = [self, product, products] { if (self) self->_deleteProduct(product.toJson()); };
            actions.history = [self, product, products] { if (self) self->_openHistory(product.toJson()); };
            m_grid->addCard(new _ProductCard(product, compact, phone, m_selected.contains(tag), m_selectionMode, actions));
        }
        body->addWidget(m_grid);
    }
    body->addStretch(1);
    holderLayout->addWidget(column.scroll, 1);
    if (phone && !m_selectionMode) {
        auto* fab = ButtonBuilders::filledButton(QStringLiteral("کالا/خدمت جدید"), ProductTones::products());
        fab->setObjectName(QStringLiteral("floatingNew"));
        connect(fab, &QPushButton::clicked, this, [this] { _openProductForm(); });
        holderLayout->addWidget(fab, 0, Qt::AlignLeft);
    }
    return holder;
}
