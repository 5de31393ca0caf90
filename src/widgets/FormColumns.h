// A form's scrolling body: its sections in one column 720 wide at most, or
// in two (right, then left) 1240 wide at most. The columns take the
// viewport's width, which leaves out a vertical scroll bar; the page's own
// width would run under it.
#pragma once

#include <QList>
#include <QScrollArea>

class QHBoxLayout;
class QVBoxLayout;

class FormColumns final : public QScrollArea {
    Q_OBJECT
  public:
    explicit FormColumns(QWidget* parent = nullptr);

    // The scrolled widget that holds the columns.
    QWidget* body() const { return m_body; }
    // The centred widget of the two columns.
    QWidget* columns() const;
    // `first` in the right column, then `rest` below them or, with two
    // columns, in the left one; each column's sections stand at its top.
    void arrange(bool two, const QList<QWidget*>& first, const QList<QWidget*>& rest);
    // Follows the viewport by itself; the page calls it after it arranged.
    void fit();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool m_two = false;
    QWidget* m_body = nullptr;
    QHBoxLayout* m_columns = nullptr;
    QVBoxLayout* m_right = nullptr;
    QVBoxLayout* m_left = nullptr;
};
