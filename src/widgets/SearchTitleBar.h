// The title bar of a list page that searches: back, then the page's icon and
// title between stretches, the search button and the page's own buttons; or,
// while searching, the search field and its close button. The field outlives
// the bar's redraws, waiting hidden on the page, and stays editable in
// read-only books.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

class SearchTitleBar final : public QWidget {
    Q_OBJECT
  public:
    struct Look {
        char32_t icon = 0;
        QString title;
        QString placeholder;
        char32_t searchGlyph = 0;
        char32_t closeGlyph = 0;
        // Asked at each redraw, so the bar follows the theme.
        std::function<QColor()> tone{};
        // The bar's background: the tone at this alpha.
        int tint = 30;
        // Adds the page's buttons after the search button.
        std::function<void(QHBoxLayout*)> trailing{};
        // Told the search text as it changes, and an empty one each time the
        // search closes, so the page redraws its body then.
        std::function<void(const QString&)> onSearch{};
    };

    // `page` is what the back button leaves, when it is on top.
    SearchTitleBar(QWidget* page, Look look);

    // Lays the page out: this bar above a body, inside the page's shortcuts
    // (Ctrl+N runs `onNew`). Gives the body's layout.
    QVBoxLayout* mount(std::function<void()> onNew);

    QLineEdit* field() const { return m_field; }
    bool searchOpen() const { return m_open; }
    void openSearch();
    // Clears the field, redraws, then says so.
    void closeSearch();
    void redraw();

  Q_SIGNALS:
    void textChanged(const QString& text);
    void searchClosed();

  private:
    QWidget* m_page;
    Look m_look;
    QLineEdit* m_field;
    bool m_open = false;
};
