// Which entries stay editable while the books are open read-only (the server
// is out of reach): a search field marked where it is made, or every entry of
// a screen that marks itself (sign-in, storage settings). The marks live on
// the widgets themselves, so they die with them.
#pragma once

class QWidget;

namespace ViewerAllowed {
// The dynamic property that carries each mark.
inline constexpr char kFieldProperty[] = "viewerAllowed";
inline constexpr char kScreenProperty[] = "viewerEditableScreen";

void markField(QWidget* field);
void markScreen(QWidget* screen);
// The field itself is marked.
bool isMarkedField(const QWidget* field);
// The widget or one of its ancestors is a marked screen.
bool insideMarkedScreen(const QWidget* widget);
} // namespace ViewerAllowed

// Marks a text field as editable in read-only mode and gives it back, so that
// it can wrap the field where it is made.
template <typename Field> Field* viewerAllowed(Field* field) {
    ViewerAllowed::markField(field);
    return field;
}

// Marks a whole screen (a page, panel or dialog) whose entries all stay
// editable in read-only mode; gives it back.
template <typename Screen> Screen* viewerEditableScreen(Screen* screen) {
    ViewerAllowed::markScreen(screen);
    return screen;
}
