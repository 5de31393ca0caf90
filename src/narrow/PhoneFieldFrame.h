// The framed box around one field of a narrow sheet: a thin line colour at
// rest, the accent and a thicker border while the focus is inside it. Text
// fields inside draw no border or fill of their own.
#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

class PhoneFieldFrame final : public QWidget {
    Q_OBJECT
  public:
    PhoneFieldFrame(const QColor& accent, QWidget* child, QWidget* parent = nullptr);
    ~PhoneFieldFrame() override;

    bool focusInside() const { return m_focused; }
    QColor borderColour() const;
    qreal borderWidth() const { return m_focused ? 1.6 : 1.0; }
    QWidget* child() const { return m_child; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void followFocus(QWidget* now);

    QColor m_accent;
    QWidget* m_child;
    bool m_focused = false;
    // 0 at rest, 1 focused; the border blends over 150 ms.
    QVariantAnimation m_blend;
    QMetaObject::Connection m_focusWatch;
};
