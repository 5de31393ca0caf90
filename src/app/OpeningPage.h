// The route's page while the remembered number's books open at start-up: the
// program's name over the opening progress, in the middle of the window.
#pragma once

#include <QWidget>

class BooksOpeningView;

class OpeningPage final : public QWidget {
    Q_OBJECT
  public:
    explicit OpeningPage(QWidget* parent = nullptr);

    BooksOpeningView* progress() const { return m_progress; }

  private:
    BooksOpeningView* m_progress;
};
