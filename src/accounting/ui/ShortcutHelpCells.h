// An invoice editor's shortcuts help: the dialog, and the two cells of its
// lines, the key chip and its description.
#pragma once

#include <QLabel>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

// The help dialog ("shortcutsHelp"): each key of `rows` beside what it
// does, then `note`, and the close button "helpClose".
QCoro::Task<void> showShortcutsHelpDialog(QWidget* context, std::vector<std::pair<QString, QString>> rows,
                                          QWidget* note, char32_t glyph);

// A compact chip in a fixed-width face on the help colour.
class _ShortcutChip final : public QLabel {
    Q_OBJECT
  public:
    explicit _ShortcutChip(const QString& label, QWidget* parent = nullptr);
};

// The description, right to left.
class _ShortcutDesc final : public QLabel {
    Q_OBJECT
  public:
    explicit _ShortcutDesc(const QString& text, QWidget* parent = nullptr);
};
