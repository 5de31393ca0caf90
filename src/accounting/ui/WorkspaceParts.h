// Parts both invoice workspaces (the accounting one and the fast one) draw
// the same way, in the ledger tones of the theme shown: the mode's tones,
// the app bar, a tab's chip in the strip and the strip's sideways wheel, the
// amber note, the narrow swap of the list and the questions asked before a
// tab with edits closes or the page is left.
#pragma once

#include "widgets/LedgerTones.h"

#include <QColor>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class FactorListPhoneLayout;
class PageSlider;
class QCloseEvent;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace WorkspaceParts {

// The ledger tones of an invoice mode: its colour as accent, a lighter shade
// of it in the dark theme.
LedgerTones tones(const QString& mode);

// Tints the workspace's app bar `bar` (named "factorsAppBar") in `accent`, as
// the list pages tint theirs.
void tintAppBar(QWidget* bar, const QColor& accent);

// The style sheet of the amber note over a list, for the widget `name`; its
// labels read in the note's tone.
QString noteStyle(const QString& name);

// The app bar's back button "listBack": a lock while any tab has edits,
// in the warning tone then; otherwise an arrow, tinted `idleTone` when it is
// valid.
QToolButton* buildListBack(bool anyDirty, const QColor& idleTone, const std::function<void()>& onBack);

// What one chip of the tab strip shows. The list's chip has no close button.
struct TabChip {
    int index = 0;
    bool current = false;
    // The chip's tint, and the frame drawn round it while current.
    QColor tone;
    QColor currentBorder;
    QString title;
    QString toolTip;
    bool bold = false;
    bool hasUnsaved = false;
    // Drawn just before the title; may be null.
    QWidget* leading = nullptr;
};

// The chip "tabChip<index>": a close button "chipClose" and the unsaved dot
// "unsavedDot" when `onClose` is set, then `leading`, then the title button
// "chipTitle" that calls `onOpen`.
QWidget* buildTabChip(const TabChip& chip, const std::function<void()>& onClose,
                      const std::function<void()>& onOpen);

// The scroll area of the tab strip. The wheel scrolls it sideways: the
// vertical turn moves it along, clamped to its ends.
class TabStripScroll final : public QScrollArea {
  public:
    // The chips hand their wheel turns here, whatever under the pointer
    // would take them.
    void takeWheelOf(QWidget* content);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// The row of the invoices' chips, 1 to `count`, held between stretches so
// few chips stand in the middle of the strip.
QWidget* buildChipsRow(int count, const std::function<QWidget*(int index)>& chip);

// Puts the narrow list body in place of the wide list at page 0 (or back),
// so tab indexes stay page indexes; the narrow body is kept in `phoneBody`
// and deleted when the wide list returns. `buildNarrowBody` is asked only
// when going narrow.
void swapListPage(PageSlider* pages, QWidget* wideList, QPointer<QWidget>& phoneBody, bool narrow, int index,
                  const std::function<QWidget*()>& buildNarrowBody);

// Drops the narrow app bar in `bar` and, while narrow, puts a new one atop
// the column `host` lays out and redraws the narrow list.
void redrawNarrowBar(FactorListPhoneLayout& phone, QPointer<QWidget>& bar, bool narrow, QWidget* host);

// Pops `page` when it is the top of its navigator, setting `closing` first so
// its own close check lets it go.
void popPage(QWidget* page, bool& closing);

// A close goes through when the page is already closing or nothing is
// unsaved; otherwise it is held and this answers true: the caller asks first.
bool holdClose(QCloseEvent* event, bool closing, bool anyUnsaved);

// A dialog answer "name" that closes its dialog with `value`; `style` is
// its style sheet, if any.
QPushButton* answerButton(const QString& text, const char* name, const QString& value,
                          const QString& style = {});
// The same, filled in `colour`.
QPushButton* filledAnswer(const QString& text, const char* name, const QString& value, const QColor& colour);
// A dialog's wrapping right-to-left text.
QLabel* dialogText(const QString& text);
// The answer given, empty when the dialog was dismissed.
QString answerText(const std::optional<QString>& answer);

// Asks before closing a tab with edits: "cancel", "discard" or "save" from
// "closeCancel", "closeDiscard" and "closeSave" (filled in `accent` when
// `fillSave`); empty when dismissed.
QCoro::Task<QString> askBeforeClosingTab(QWidget* page, QColor accent, bool fillSave);

// Asks before leaving a page with unsaved invoices: "cancel", "save" or
// "discard" from "leaveCancel", "leaveSaveAll" and "leaveDiscard"; empty when
// dismissed.
QCoro::Task<QString> askBeforeLeaving(QWidget* page, QColor accent);

} // namespace WorkspaceParts
