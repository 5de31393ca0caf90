// The dimming layer over a screen while one of its operations runs: it takes
// every press, so nothing under it starts a second operation.
#pragma once

#include <QPainter>
#include <QWidget>

class BusyLayer final : public QWidget {
  public:
    BusyLayer(QWidget* parent, const QString& name) : QWidget(parent) {
        setAttribute(Qt::WA_NoMousePropagation);
        setObjectName(name);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 110));
    }
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
};
