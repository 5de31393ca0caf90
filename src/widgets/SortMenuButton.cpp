#include "widgets/SortMenuButton.h"

#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"

#include <QAction>
#include <QMenu>

_SortMenuButton::_SortMenuButton(const QString& current, std::vector<SortItem> items, const QColor& accent,
                                 std::function<void(QString)> onChoose, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("sort"));
    setToolTip(QStringLiteral("مرتب‌سازی"));
    setIcon(ElementStyle::glyphIcon(Glyphs::tune, accent, 22));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    menu->setLayoutDirection(Qt::RightToLeft);
    for (const SortItem& entry : items) {
        QAction* item = menu->addAction(entry.label);
        item->setObjectName(QStringLiteral("sort-") + entry.key);
        item->setCheckable(true);
        const bool chosen = entry.key == current;
        item->setChecked(chosen);
        if (entry.icon) item->setIcon(ElementStyle::glyphIcon(entry.icon, chosen ? accent : palette().text().color(), 18));
        if (chosen) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
        connect(item, &QAction::triggered, this, [onChoose, key = entry.key] { onChoose(key); });
    }
    setMenu(menu);
}

#include "moc_SortMenuButton.cpp"
