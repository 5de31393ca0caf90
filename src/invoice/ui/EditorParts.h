// Parts both invoice editors (the accounting one and the fast one) show the
// same way: the leave question, the help button, the time dialog and a row's
// menu.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class InvoiceController;
class QFont;
class QEvent;
class QKeyEvent;
class QMenu;
class QPoint;
class QPushButton;
class QVBoxLayout;
class QWidget;

class QLineEdit;

namespace EditorParts {

// Asks whether to save before leaving, over `page`: "no" or "yes" from the
// buttons "leaveNo" and "leaveYes", nothing when dismissed. `yesTint` fills
// the yes button.
QCoro::Task<std::optional<QString>> askSaveBeforeLeaving(QWidget* page, const QColor& accent, const QString& question,
                                                         std::optional<QColor> yesTint = std::nullopt);

// The wide face of an editor page in `*wide`: the app bar over a scrolling
// body ("editorBody") that `fill` lays out. Returns the page's layout of
// faces, for the narrow one to join.
QVBoxLayout* buildWideFace(QWidget* page, QWidget** wide, const std::function<QWidget*()>& appBar,
                           const std::function<void(QVBoxLayout* column)>& fill);

// The keys of the rows table's columns, in order, and the bar of their
// titles over the table; `flex` gives each column's share of the width.
const QStringList& columnKeys();
QWidget* buildColumnHeader(const QColor& accent, const std::function<int(const QString& key)>& flex);

// The floating "help" button at the page's lower corner; `placeHelpButton`
// keeps it there when the page resizes.
QPushButton* addHelpButton(QWidget* page, std::function<void()> show);
void placeHelpButton(QWidget* page);

// The time dialog; its wheels start at the clock's time, not the invoice's.
// Every turn is reported through `chosen`; Escape calls `cancelled` once, so
// the caller can take back what the turns changed (a click beside the
// dialog keeps them).
QCoro::Task<std::optional<QVariant>> showTimePicker(QWidget* page, const QColor& accent,
                                                    std::function<void(int hour, int minute, int second)> chosen,
                                                    std::function<void()> cancelled = {});

// The red menu of a row with its one entry "حذف"; open until chosen or
// dismissed.
QMenu* popRowMenu(QWidget* page, const QPoint& globalPos, std::function<void()> remove);

// Calls `redraw` once per batch of the controller's row, voucher and
// expense changes while `*shown`; `*queued` holds the pending call. Both
// flags belong to `page`, which the calls go with.
void redrawOncePerBatch(InvoiceController* ctrl, QWidget* page, const bool* shown, bool* queued,
                        std::function<void()> redraw);

// The business's address, phones, mobiles and manager in one line, from the
// settings, in `font`.
QWidget* buildBusinessLine(const QString& objectName, const QFont& font);

// Ctrl or Meta with N, T, S, P or W: the keys an editor answers itself. The
// editor claims them before any shortcut of the page around it, so that
// Ctrl+N adds a row instead of opening another tab.
bool isEditorCommand(const QKeyEvent* key);
// A ShortcutOverride of one of those keys, accepted: the editor claims it.
bool claimEditorCommand(QEvent* event);

// What an editor does for each command key and for Escape (leaving, as
// Ctrl+W does).
struct EditorCommands {
    std::function<void()> addRow;    // Ctrl+N
    std::function<void()> voucher;   // Ctrl+T
    std::function<void()> save;      // Ctrl+S
    std::function<void()> exportPdf; // Ctrl+P
    std::function<void()> leave;     // Ctrl+W, Escape
};
// True when `key` was one of them and was answered.
bool answerEditorCommand(const QKeyEvent* key, const EditorCommands& commands);

// A printable key typed on a row's plus or minus button goes over the row's
// quantity (Space still presses the button). True when it went there.
bool typeIntoQuantity(QKeyEvent* key, QLineEdit* quantity);

} // namespace EditorParts
