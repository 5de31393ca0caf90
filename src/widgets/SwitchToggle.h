// An on/off switch: a rounded track with a round thumb. A press reports the
// wanted value; what it shows is the value its owner sets, so a refused
// change never shows as made.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

class SwitchToggle final : public QAbstractButton {
    Q_OBJECT
  public:
    explicit SwitchToggle(bool on, QWidget* parent = nullptr);
    bool isOn() const { return m_on; }
    void setOn(bool on);
    // The colour of the track while on, asked again on each theme change;
    // the theme's primary colour unless set.
    void setAccent(std::function<QColor()> accent);
    QSize sizeHint() const override;

  Q_SIGNALS:
    void flipped(bool wanted);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool m_on;
    std::function<QColor()> m_accent;
};
