// The row warehouse button and its menu of warehouses with the product's
// stock in each.
#include "accounting/ui/RowWarehouseButton.h"

#include "accounting/ui/EditorBody.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {
const QColor kMuted(0x75, 0x75, 0x75);
}

RowWarehouseButton::RowWarehouseButton(Entries entries, QString current, QColor accent, bool expanded, QWidget* parent)
    : QPushButton(parent), m_entries(std::move(entries)), m_current(std::move(current)), m_accent(accent),
      m_expanded(expanded) {
    setObjectName(QStringLiteral("rowWarehouse"));
    setToolTip(QStringLiteral("انبار این ردیف"));
    setLayoutDirection(Qt::RightToLeft);
    setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:8px;background:transparent;}").arg(accent.name()));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(6, 2, 6, 2);
    line->setSpacing(4);
    auto glyph = [](char32_t code, const QColor& tone, int side) {
        auto* label = new QLabel;
        label->setPixmap(ElementStyle::glyphIcon(code, tone, side).pixmap(side, side));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    };
    const int side = expanded ? 20 : 14;
    line->addWidget(glyph(Glyphs::storefront, accent, side));
    const std::vector<Entry> now = m_entries();
    QString name;
    for (const Entry& entry : now)
        if (entry.value == m_current) name = entry.name;
    m_name = new QLabel(name);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("warehouseName"));
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_name->setFont(EditorBody::factorStyle(expanded ? 14 : 11, 500));
    line->addWidget(m_name, expanded ? 1 : 0);
    if (expanded) {
        QString stock = QStringLiteral("0");
        for (const Entry& entry : now)
            if (entry.value == m_current) stock = entry.stock;
        m_stock = new QLabel(QStringLiteral("موجودی ") + stock);
        m_stock->setObjectName(QStringLiteral("warehouseStock"));
        m_stock->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_stock->setStyleSheet(QStringLiteral("color:%1;").arg(kMuted.name()));
        m_stock->setFont(EditorBody::factorStyle(12, 400));
        line->addWidget(m_stock);
    }
    line->addWidget(glyph(Glyphs::arrowDropDown, kMuted, side));
    setMinimumHeight(expanded ? 44 : 24);
    // One line: a long name is cut, not wrapped.
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideLeft, expanded ? 400 : 120));
    if (expanded) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        // The compact form takes the width it needs, no less.
        m_name->setMinimumWidth(m_name->sizeHint().width());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    connect(this, &QPushButton::clicked, this, [this] { showMenu(); });
}

QSize RowWarehouseButton::sizeHint() const {
    return layout()->sizeHint().expandedTo(QSize(0, minimumHeight()));
}

QSize RowWarehouseButton::minimumSizeHint() const {
    return m_expanded ? layout()->minimumSize() : sizeHint();
}

QMenu* RowWarehouseButton::showMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowWarehouseMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setLayoutDirection(Qt::RightToLeft);
    menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:48px;padding:0 12px;}"));
    for (const Entry& entry : m_entries()) {
        const bool current = entry.value == m_current;
        // Written out after the name: a styled menu draws a tab's key text
        // straight against the name in a right-to-left menu.
        QAction* action = menu->addAction(ElementStyle::glyphIcon(Glyphs::storefront, current ? m_accent : kMuted),
                                          entry.name + QStringLiteral(" — موجودی ") + entry.stock);
        action->setData(entry.value);
        action->setCheckable(true);
        action->setChecked(current);
        QFont font = EditorBody::factorStyle(13, current ? 700 : 400);
        action->setFont(font);
        if (current) menu->setActiveAction(action);
        const QString value = entry.value;
        connect(action, &QAction::triggered, this, [this, value] { emit chosen(value); });
    }
    menu->popup(mapToGlobal(QPoint(0, height())));
    return menu;
}

#include "moc_RowWarehouseButton.cpp"
