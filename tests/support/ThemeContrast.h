// The texts of a page against what the window paints behind them, read off a
// picture of the window: a text block or button whose strongest pixel does
// not stand off the colour most of its box holds by `least` : 1. A page that
// keeps one theme's surfaces under the other theme's texts fails here.
#pragma once

#include "widgets/TextBlock.h"
#include "widgets/ThemeRules.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>

namespace ThemeContrast {

// The colour most pixels of `box` hold.
inline QColor mostIn(const QImage& image, const QRect& box) {
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            best = it.key();
            most = it.value();
        }
    return QColor::fromRgb(best);
}

// Each shown text of `page` that does not read, with its contrast.
inline QStringList faultsOf(QWidget* page, double least = 3.0) {
    QWidget* top = page->window();
    const QImage shot = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QStringList faults;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        QString text;
        if (auto* block = qobject_cast<TextBlock*>(widget)) text = block->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
        if (text.trimmed().isEmpty() || !widget->isVisibleTo(top)) continue;
        const QRect box = QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()) & shot.rect();
        if (box.width() < 4 || box.height() < 4) continue;
        const QColor behind = mostIn(shot, box);
        double best = 1;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                best = std::max(best, Database::contrastRatio(QColor::fromRgb(shot.pixel(x, y)), behind));
        if (best < least)
            faults << QStringLiteral("%1#%2 «%3» on %4: %5")
                          .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text,
                               behind.name())
                          .arg(best, 0, 'f', 2);
    }
    return faults;
}

// The colour painted at `at` in `widget`, as the window shows it.
inline QColor paintedAt(QWidget* widget, QPoint at) {
    QWidget* top = widget->window();
    return QColor::fromRgb(top->grab(QRect(widget->mapTo(top, at), QSize(1, 1))).toImage().pixel(0, 0));
}

} // namespace ThemeContrast
