// The route "/": the exit guard around the phone gate, around the sign-in
// gate, around the home page. The bottom page of the window's page stack.
// At start-up it shows the books opening until the gates can decide.
#pragma once

#include <QPointer>
#include <QWidget>

class OpeningPage;
class QVBoxLayout;

class RoutePage final : public QWidget {
    Q_OBJECT
  public:
    // Starts with the opening page.
    explicit RoutePage(QWidget* parent = nullptr);

    // The opening page, until the gates replace it.
    OpeningPage* openingPage() const;
    // Replaces the opening page with the gates; once.
    void showGates();

  private:
    QVBoxLayout* m_layout;
    QPointer<OpeningPage> m_opening;
};
