// Whether the controls under a widget fit at its present size: a scroll area
// whose content is wider than its viewport (cut with no way to reach it, or
// reached only by a horizontal bar), a button narrower than its text needs,
// and a shown control standing partly outside its parent.
#pragma once

#include "TextFits.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace ControlFits {

// Shown under `root`: visible to it and not hidden by an ancestor.
inline bool shownUnder(const QWidget* widget, const QWidget* root) {
    return widget->isVisibleTo(root) && widget->width() > 0 && widget->height() > 0;
}

// Scroll areas whose content is wider than the room they give it.
inline QStringList wideScrolls(QWidget* root) {
    QStringList out;
    for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
        if (!shownUnder(area, root)) continue;
        const auto* scroll = qobject_cast<QScrollArea*>(area);
        if (area->horizontalScrollBar()->isVisibleTo(area))
            out << QStringLiteral("horizontal bar: ") + TextFits::pathOf(area);
        else if (scroll && scroll->widget() && scroll->widget()->width() > scroll->viewport()->width() + 1)
            out << QStringLiteral("content %1 wider than %2: ")
                           .arg(scroll->widget()->width())
                           .arg(scroll->viewport()->width()) +
                       TextFits::pathOf(scroll);
    }
    return out;
}

// Buttons with a text narrower than it, and shown controls that stand
// partly outside their parent's width (what a viewport's content does
// below its fold is the scroll area's business).
inline QStringList squeezed(QWidget* root) {
    QStringList out;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!shownUnder(button, root) || button->text().isEmpty()) continue;
        if (button->width() + 1 < button->sizeHint().width())
            out << QStringLiteral("squeezed %1<%2: ").arg(button->width()).arg(button->sizeHint().width()) +
                       TextFits::pathOf(button) + QStringLiteral(" «") + button->text() + QStringLiteral("»");
    }
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!shownUnder(widget, root) || widget->isWindow() || !widget->parentWidget()) continue;
        if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget) &&
            !qobject_cast<QLineEdit*>(widget))
            continue;
        const QRect inParent = widget->geometry();
        const QRect room = widget->parentWidget()->rect();
        if (inParent.left() < room.left() - 1 || inParent.right() > room.right() + 1 ||
            inParent.bottom() > room.bottom() + 1 || inParent.top() < room.top() - 1)
            out << QStringLiteral("outside its parent: ") + TextFits::pathOf(widget);
        else if (widget->height() + 1 < widget->minimumSizeHint().height())
            out << QStringLiteral("flattened %1<%2: ").arg(widget->height()).arg(widget->minimumSizeHint().height()) +
                       TextFits::pathOf(widget);
    }
    return out;
}

// The faults one to a line, for a failure message.
inline QByteArray listed(const QStringList& faults) {
    return faults.join(QLatin1Char('\n')).toUtf8();
}

// All of it at once.
inline QStringList faults(QWidget* root) {
    return wideScrolls(root) + squeezed(root);
}

} // namespace ControlFits
