// A pill or choice chip: a chosen one is tinted, bordered and labelled in
// the accent; a muted one is greyed; a dotted ring shows the focus.
#pragma once

#include <QAbstractButton>
#include <QColor>

class AccentChip final : public QAbstractButton {
    Q_OBJECT
  public:
    AccentChip(const QString& text, QColor accent, QWidget* parent = nullptr);
    void setChosen(bool chosen);
    void setMuted(bool muted);
    bool chosen() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_accent;
};
