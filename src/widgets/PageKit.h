// src/widgets/ holds shared screen elements: the bundled fonts (AppFonts), the
// amount input filter (PriceInput), the text entries' filter (TextEntryFilter,
// installed by main.cpp: every line and text edit drops C0 control characters
// but tab and line break), the page stack (Navigator: push, pop, maybePop asks
// the page through a close event, focusTop gives the page on top the focus back
// when the focused control went, after a redraw or a dialog), Escape closing
// the top page or dialog (EscapeToBack; a dialog that must not close on Escape
// is marked with EscapeToBack::setBarrierDismissible(dialog, false)), the light
// and dark themes (AppTheme: read colours through AppTheme::current(), switch
// with AppTheme::setDarkMode; its style lays out the texts a style draws, such
// as button captions, in their widget's direction), the glass toast, dialogs
// (AppDialog; a closed dialog gives the focus back to where it was, or to the
// page on top, and makes the covered window active again), shortcuts and focus
// order (AppShortcuts::passCommandKeys lets Ctrl keys through a combo box to
// its form), buttons, the ledger and report elements, the Jalali date field,
// date picker and time picker, the books opening progress (BooksOpeningView:
// the section opened last by its Persian name and a bar of the sections open),
// icon glyphs drawn once per code point, size, weight, colour and pixel ratio
// and kept (GlyphPixmaps, used by ElementStyle::drawGlyph).
// tests/support/Gallery.h renders elements in both themes to PNG files under
// the test folder's gallery/.
//
// What every area's pages share to reach the page stack and lay themselves
// out: the navigator a page stands on, opening a page, emptying a layout,
// the centred scrolling column, a form section's head and a labelled field.
#pragma once

#include <QString>

class Navigator;
class QColor;
class QHBoxLayout;
class QLayout;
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

// How a labelled field is laid out; each form keeps its own sizes.
struct Labelled {
    qreal captionSize = 12;
    // 0: as many lines as the caption needs.
    int captionLines = 0;
    int spacing = 4;
    // The box's object name, if any.
    QString name{};
    // A muted note under the field, when not empty.
    QString note{};
    qreal noteSize = 11;
    int noteLines = 0;
    // False: the caption keeps its room but shows nothing, so rows line up.
    bool showCaption = true;
};
// A field with its muted caption ("caption") over it and a note ("note")
// under it when there is one.
QWidget* labelled(const QString& caption, QWidget* field, const Labelled& options = {});

} // namespace PageKit
