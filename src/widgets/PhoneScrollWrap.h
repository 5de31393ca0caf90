// A row of chips or pills that fits any window: on a phone-width window the
// items stand in one line that scrolls sideways between arrows at its ends;
// on wider windows they wrap onto as many lines as they need. The arrangement follows the window's width
// as it changes.
#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class ScrollEdgeArrows;
class WrapLayout;

class PhoneScrollWrap final : public QWidget {
    Q_OBJECT
public:
    // Takes the items.
    PhoneScrollWrap(int spacing, int runSpacing, const QList<QWidget*>& items, QWidget* parent = nullptr);

    bool isPhoneLayout() const { return phone_; }
    QList<QWidget*> items() const { return items_; }
    // The sideways scroller of the phone layout, and the arrows at its ends.
    QScrollArea* scroller() const { return scroll_; }
    ScrollEdgeArrows* arrows() const { return arrows_; }
    // The wrapping flow of the wide layout.
    QWidget* flow() const { return flow_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void arrange();
    void fitScrollerHeight();

    QList<QWidget*> items_;
    QWidget* flow_;
    WrapLayout* flowLayout_;
    QWidget* row_;
    QHBoxLayout* rowLayout_;
    QScrollArea* scroll_ = nullptr;
    ScrollEdgeArrows* arrows_ = nullptr;
    bool phone_ = false;
    bool arranged_ = false;
    QPointer<QWidget> window_;
};
