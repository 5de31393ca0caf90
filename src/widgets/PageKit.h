// What every area's pages share to reach the page stack and lay themselves
// out: the navigator a page stands on, opening a page, emptying a layout and
// the centred scrolling column.
#pragma once

class Navigator;
class QColor;
class QHBoxLayout;
class QLayout;
class QString;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class TextBlock;

namespace PageKit {

// The page stack that `widget` stands on, or null.
Navigator* navigatorOf(const QWidget* widget);
// Pushes the page on the stack of `from`; without one the page is deleted.
void openPage(const QWidget* from, QWidget* page);

// Empties a layout; its widgets go later, since one may be the button whose
// press is being handled.
void clearLayout(QLayout* layout);

// The greatest width of a page's centred column.
inline constexpr int kColumnWidth = 560;

// A scrolling area holding a centred column at most `maxWidth` wide.
struct Column {
    QScrollArea* scroll;
    QWidget* column;
    QVBoxLayout* layout;
};
Column centredColumn(int maxWidth = kColumnWidth);

// The head of a form's section: its icon in a tinted box, the title and a
// muted line under it (given back in `subtitleOut` when asked for).
QHBoxLayout* sectionHead(char32_t icon, const QColor& tone, const QString& title, const QString& subtitle,
                         TextBlock** subtitleOut = nullptr);

} // namespace PageKit
