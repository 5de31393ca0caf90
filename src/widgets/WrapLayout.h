// A wrap container's layout: its items stand along a line in the direction of
// the widget (right to left on every page) at their preferred widths, and a
// new line (a run) starts when the next item no longer fits. Statistic cards
// on narrow windows share the runs of the wrap container they stand in.
#pragma once

#include <QLayout>
#include <QList>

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

    QList<QLayoutItem*> m_items;
    int m_spacing;
    int m_runSpacing;
};
