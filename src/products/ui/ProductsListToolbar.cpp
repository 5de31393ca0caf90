// The catalogue's header bar (title, search, sort and the new-product button,
// or in selection mode the count and the bulk actions), the selection itself
// and the bulk move and delete.
#include "products/ui/ProductsList.h"


#include "core/AmountText.h"
#include "core/Database.h"
#include "products/ProductList.h"
#include "products/ProductRecord.h"
#include "products/ui/ProductTones.h"
#include "products/ui/ProductsUiParts.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/ViewerAllowed.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {
using ProductsUi::label;
using ProductsUi::listFieldText;
using ProductsUi::listedProducts;
using ProductsUi::toast;
} // namespace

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
    if (outcome && !outcome->isDone())
        toast(this, QStringLiteral("ذخیره نشد"), outcome->reason, GlassToastKind::warning);
    _exitSelection();
}

QCoro::Task<void> ProductsList::_deleteSelected() {
    if (m_selected.isEmpty()) co_return;
    QPointer<ProductsList> self(this);
    const QString count = AmountText::formatNumber(int(m_selected.size()));
    const QStringList tags(m_selected.begin(), m_selected.end());
    QCoro::Task<bool> asked =
        AppDialog::askBeforeDelete(this, ProductTones::products(), ProductsUi::deleteQuestion(tags, {}, true));
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !self) co_return;
    QCoro::Task<std::optional<WriteOutcome>> removing = ProductRecord::deleteProducts(tags);
    const std::optional<WriteOutcome> outcome = co_await std::move(removing);
    if (!self) co_return;
    _exitSelection();
    if (outcome && outcome->isStored())
        toast(this, QStringLiteral("حذف شد"), count + QStringLiteral(" مورد حذف شد"), GlassToastKind::success);
    else if (outcome && !outcome->isDone())
        toast(this, QStringLiteral("ذخیره نشد"), outcome->reason, GlassToastKind::warning);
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
        connect(action, &QAction::triggered, this, [this, key = key] { setSort(key); });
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
