// A wide table or timeline of fixed width in a sideways scroller with a
// standard scrollbar, so that content wider than the window can be scrolled.
#pragma once

#include <QScrollArea>

class SidewaysScroll final : public QScrollArea {
    Q_OBJECT
public:
    // Takes the child and fixes its width to `contentWidth`; its height
    // follows the scroller's.
    SidewaysScroll(QWidget* child, int contentWidth, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
