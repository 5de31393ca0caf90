// A ledger page's header: a tinted icon box, the title with an optional
// subtitle under it, and an optional trailing element at the end of the row.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class TextBlock;

class LedgerHeader final : public QWidget {
    Q_OBJECT
public:
    // An empty subtitle shows none; without a line limit it shows whole.
    LedgerHeader(char32_t icon, const QString& title, const QString& subtitle, const QColor& colour,
                 QWidget* trailing = nullptr, std::optional<int> subtitleMaxLines = std::nullopt,
                 QWidget* parent = nullptr);

    TextBlock* titleText() const { return m_title; }
    TextBlock* subtitleText() const { return m_subtitle; } // null when there is no subtitle

private:
    TextBlock* m_title;
    TextBlock* m_subtitle = nullptr;
};
