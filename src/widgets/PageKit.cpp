// The page kit: the page stack, layouts, section heads and labelled fields.
#include "widgets/PageKit.h"

#include "widgets/IconBox.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace PageKit {

Navigator* navigatorOf(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* navigator = qobject_cast<Navigator*>(w)) return navigator;
    return nullptr;
}

void openPage(const QWidget* from, QWidget* page) {
    if (Navigator* navigator = navigatorOf(from))
        navigator->push(page);
    else
        delete page;
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

Column centredColumn(int maxWidth) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(16, 12, 16, 24);
    auto* column = new QWidget;
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Centred by the stretches beside it, not by an alignment: an aligned
    // item counts as unbounded in width, so its layout would take its height
    // for the whole window's width and squeeze the column's wrapped texts.
    centre->addStretch(1);
    centre->addWidget(column, 1000, Qt::AlignTop);
    centre->addStretch(1);
    scroll->setWidget(holder);
    return {scroll, column, layout};
}

QHBoxLayout* sectionHead(char32_t icon, const QColor& tone, const QString& title, const QString& subtitle,
                         TextBlock** subtitleOut) {
    auto* head = new QHBoxLayout;
    head->addWidget(new IconBox(icon, tone, {.box = 34, .glyphSize = 20, .tintAlpha = 36, .radius = 10}));
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    words->addWidget(TextBuilders::text(title, 15, QFont::Bold, 1));
    TextBlock* sub = TextBuilders::mutedText(subtitle, 12);
    words->addWidget(sub);
    head->addLayout(words, 1);
    if (subtitleOut) *subtitleOut = sub;
    return head;
}

QWidget* labelled(const QString& caption, QWidget* field, const Labelled& options) {
    auto* box = new QWidget;
    if (!options.name.isEmpty()) box->setObjectName(options.name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(options.spacing);
    TextBlock* text = TextBuilders::mutedText(options.showCaption ? caption : QStringLiteral(" "),
                                              options.captionSize, options.captionLines);
    text->setObjectName(QStringLiteral("caption"));
    column->addWidget(text);
    column->addWidget(field);
    if (!options.note.isEmpty()) {
        TextBlock* note = TextBuilders::mutedText(options.note, options.noteSize, options.noteLines);
        note->setObjectName(QStringLiteral("note"));
        column->addWidget(note);
    }
    return box;
}

} // namespace PageKit
