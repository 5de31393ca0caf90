// The category chips bar over the catalogue (choose, drag to reorder) and the
// categories manager (create, rename, delete, reorder).
#include "products/ui/ProductCategoriesUi.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "products/ProductList.h"
#include "products/ui/ProductTones.h"
#include "products/ui/ProductsUiParts.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageKit.h"
#include "widgets/ThemeRules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using ProductsUi::label;
using ProductsUi::listFieldText;
using ProductsUi::listedProducts;
using ProductsUi::roundAction;
using ProductsUi::toastCategoryNotStored;
} // namespace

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
        connect(chip, &QPushButton::clicked, this, [this, onChoose, key = key] {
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

#include "moc_ProductCategoriesUi.cpp"
