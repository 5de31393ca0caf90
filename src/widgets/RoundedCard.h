// A rounded card on a page, edged in the theme's line colour, with a column
// for its content.
#pragma once

#include <QWidget>

class QVBoxLayout;

class RoundedCard final : public QWidget {
    Q_OBJECT
  public:
    explicit RoundedCard(QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* m_body;
};
