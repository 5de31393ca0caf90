// What stands in for a part that a later version brings: a note that says
// so, as the body of a tab (`panel`) or as a page of its own with the back
// button and a title.
#pragma once

#include <QString>
#include <QWidget>

class ComingLaterPage final : public QWidget {
    Q_OBJECT
  public:
    static QString note();
    // The note under an optional icon (0: none), centred.
    static QWidget* panel(char32_t icon = 0);

    explicit ComingLaterPage(const QString& title, char32_t icon = 0, QWidget* parent = nullptr);
    const QString& title() const { return m_title; }

  private:
    QString m_title;
};
