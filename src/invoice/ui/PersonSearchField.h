// The field naming the other party of an invoice or voucher: searches the
// persons as the user types, hands the picked person to its owner, offers
// the person form to make or edit one (to users who may manage persons),
// and moves the focus on after a pick.
#pragma once

#include "container/Json.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class GridSearchPicker;
class GlyphButton;
class QLabel;
class QLineEdit;

class PersonSearchField final : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        QString text{};   // the owner's name text
        QString mode{};   // an invoice mode or "Payment"
        bool autofocus = false;
        std::function<void(const Json&)> onSelected{};
        std::function<void(const QString&)> onTextChanged{};
        QString initialTag{};
        QString label{};
    };

    // Makes the person form (with a record to edit, or none); the field
    // opens it on the page stack and waits until it is gone.
    static std::function<QWidget*(std::optional<Json> person)>& personFormFactory();

    explicit PersonSearchField(Options options, QWidget* parent = nullptr);

    QLineEdit* input() const { return m_input; }
    GridSearchPicker* picker() const { return m_picker; }
    bool isPicked() const { return m_picked; }
    bool inError() const;
    const std::optional<Json>& selectedPerson() const { return m_selected; }
    // Null while no edit is offered.
    GlyphButton* editButton() const { return m_edit; }
    QLabel* hint() const { return m_hint; }
    QString labelText() const;
    // The owner holds another person tag now.
    void setInitialTag(const QString& tag);
    // The owner linked another person (or a held name without one): shows
    // the name as chosen, never as an unpicked text.
    void showLinked(const QString& tag, const QString& name);

    void createNew();
    void editSelected();

    static QString personName(const Json& person);
    static QString searchTextOf(const Json& person);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void pickPerson(const Json& person);
    void resolveInitialSelection();
    void reloadItems();
    void restyle();
    QWidget* personCell(const Json& person) const;

    Options m_options;
    QColor m_accent;
    QLineEdit* m_input;
    QLabel* m_label;
    QLabel* m_hint;
    GlyphButton* m_edit = nullptr;
    GridSearchPicker* m_picker;
    bool m_picked = false;
    // Asked for the focus, given once the field is first shown.
    bool m_focusWhenShown = false;
    std::optional<Json> m_selected;
};
