// A wrap container's layout: its items stand along a line in the direction of
// the widget (right to left on every page) at their preferred widths, and a
// new line (a run) starts when the next item no longer fits. Statistic cards
// on narrow windows share the runs of the wrap container they stand in. Given
// a width rule, every item takes the width the rule gives for the room there
// is (the home screen's tiles, columns and cards).
#pragma once

#include <QLayout>
#include <QList>
#include <functional>

class WrapLayout final : public QLayout {
    Q_OBJECT
public:
    explicit WrapLayout(QWidget* parent = nullptr, int spacing = 10, int runSpacing = 10);
    ~WrapLayout() override;

    // Between neighbours on a run, and between runs.
    int spacing() const override { return m_spacing; }
    void setSpacing(int spacing) override;
    int runSpacing() const { return m_runSpacing; }
    void setRunSpacing(int spacing);

    // Every item this wide, a rule of the width available; each as high as
    // it wants for that width. Unset: items at their preferred widths.
    using ItemWidth = std::function<qreal(qreal available)>;
    void setItemWidth(ItemWidth rule);

    // The wrap container around a widget: the widget itself when its layout
    // is a WrapLayout.
    static WrapLayout* of(const QWidget* widget);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `apply` is false);
    // returns the height used.
    int place(const QRect& rect, bool apply) const;

    // The size of one item as placed in a run `available` wide.
    QSize itemSize(QLayoutItem* item, int available) const;

    QList<QLayoutItem*> m_items;
    ItemWidth m_itemWidth;
    int m_spacing;
    int m_runSpacing;
};
