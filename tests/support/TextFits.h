// Whether the texts under a widget are shown whole at its present size: a
// label on one line narrower than its text, a wrapped label or a text block
// shorter than its lines, and a text block that cut its last line with an
// ellipsis (allowed only where the caller says eliding is the design).
#pragma once

#include "widgets/TextBlock.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace TextFits {

inline QString pathOf(const QWidget* widget) {
    QString path;
    for (const QWidget* w = widget; w; w = w->parentWidget())
        path.prepend(QString::fromLatin1(w->metaObject()->className()) +
                     (w->objectName().isEmpty() ? QString() : QLatin1Char('#') + w->objectName()) + QLatin1Char('/'));
    return path;
}

// The texts cut under `root`, each with where it stands. `mayElide` says of
// a block's text whether cutting it with an ellipsis is the design there.
inline QStringList cutTexts(QWidget* root, const std::function<bool(const QString&)>& mayElide = {}) {
    QStringList cut;
    const auto note = [&cut](const QString& what, const QWidget* widget, const QString& text) {
        cut << what + QStringLiteral(": ") + pathOf(widget) + QStringLiteral(" «") + text.left(60) + QStringLiteral("»");
    };
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || label->width() <= 0) continue;
        if (label->wordWrap() ? label->heightForWidth(label->width()) > label->height() + 1
                              : label->sizeHint().width() > label->width() + 1)
            note(QStringLiteral("cut label"), label, label->text());
    }
    for (TextBlock* block : root->findChildren<TextBlock*>()) {
        if (!block->isVisibleTo(root) || block->text().isEmpty() || block->width() <= 0) continue;
        if (block->heightForWidth(block->width()) > block->height() + 1)
            note(QStringLiteral("cut below"), block, block->text());
        const QStringList lines = block->lines(block->width());
        const bool elided = !lines.isEmpty() && lines.last().endsWith(QChar(0x2026)) &&
                            !block->text().endsWith(QChar(0x2026));
        if (elided && !(mayElide && mayElide(block->text()))) note(QStringLiteral("elided"), block, block->text());
    }
    return cut;
}

} // namespace TextFits
