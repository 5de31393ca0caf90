// The card that holds a sign-in page's content, centred in a scrolling area
// and at most a set width. The phone page's card is framed by a thin gradient
// of the five rainbow colours (top right to bottom left) and a soft cyan
// glow; the login page's by a plain line.
#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

class SignInCard final : public QWidget {
    Q_OBJECT
  public:
    enum class Frame { rainbow, plain };

    // Room around the card for its glow.
    static constexpr int kGlow = 18;
    static constexpr int kPadding = 28;

    SignInCard(Frame frame, int maxWidth, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }

    // A transparent scrolling area that keeps the card centred both ways.
    QScrollArea* centredInScroll();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Frame m_frame;
    QVBoxLayout* m_column;
};
