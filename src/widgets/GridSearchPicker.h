// A keyboard-driven search over a list of records, attached to a text field:
// typing opens a list of the records whose search text holds the typed text
// (ignoring case), Up and Down move in it, Enter or a click picks, and an
// optional last entry creates a new record. Leaving the field without a pick
// since the last typing reports none.
#pragma once

#include "container/Json.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QListWidget;
class QWidget;

class GridSearchPicker final : public QObject {
    Q_OBJECT
  public:
    struct Options {
        std::vector<Json> candidates{};
        std::function<QString(const Json&)> display{};    // put into the field when picked
        std::function<QString(const Json&)> searchText{}; // matched by "contains"
        std::function<QWidget*(const Json&)> row{};       // one entry of the list; without: the display text
        QString createLabel{};                            // empty: no create entry
        char32_t createIcon = 0;
        std::function<void()> onCreate{};                          // the list is closed first
        std::function<void(const std::optional<Json>&)> onPicked{}; // none: left without a pick
    };

    GridSearchPicker(QLineEdit* field, Options options);

    void setCandidates(std::vector<Json> candidates);
    // The list (null until first shown) and the records it shows, in order.
    QListWidget* list() const { return m_list; }
    const std::vector<Json>& matches() const { return m_matches; }
    bool isOpen() const;
    void open();
    void close();
    // Picks the entry at `index` of the list (the create entry after the matches).
    void pick(int index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    void place();

    QPointer<QLineEdit> m_field;
    Options m_options;
    QListWidget* m_list = nullptr;
    std::vector<Json> m_matches;
    bool m_pickedSinceEdit = true;
};
