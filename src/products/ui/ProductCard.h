// A product's card in the catalogue and the grid that lays the cards out in
// rows right to left.
#pragma once

#include "container/JsonTape.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QMouseEvent;
class QResizeEvent;

// One product card; the page gives what its taps do.
class _ProductCard final : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> tap{};
        std::function<void()> longPress{};
        std::function<void()> edit{};
        std::function<void()> remove{};
        std::function<void()> history{};
    };
    _ProductCard(JsonView product, bool compact, bool phone, bool selected, bool selectionMode, Actions actions,
                 QWidget* parent = nullptr);
    QString tag() const { return m_tag; }
    // What a press held in place does.
    void pressAndHold();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_tag;
    Actions m_actions;
    bool m_held = false;
    QPointer<QObject> m_holdTimer;
};

// The cards in rows: as many columns of the target width as fit.
class ProductGrid final : public QWidget {
    Q_OBJECT
public:
    ProductGrid(bool compact, bool phone, QWidget* parent = nullptr);
    void addCard(QWidget* card);
    int columns() const { return m_columns; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(int width);
    int cardHeight() const;
    bool m_compact;
    bool m_phone;
    int m_columns = 1;
    QList<QWidget*> m_cards;
};
