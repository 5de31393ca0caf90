// The two cells of a line of an invoice editor's shortcuts help: the key chip
// and its description.
#pragma once

#include <QLabel>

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
