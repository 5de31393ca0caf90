// Choosing the country of a phone number: the dialog that searches the
// country table by dial code, name or ISO code, and the small mark that
// stands for a country wherever one is shown.
#pragma once

#include "auth/PhoneNumbers.h"

#include <QList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QListView;
class QModelIndex;
class QPainter;
class CountryListModel;

// A country's ISO code in bold monospaced letters in a box 30 wide with a
// thin rounded border in the text colour at low opacity.
namespace CountryMark {
inline constexpr qreal kWidth = 30;
inline constexpr qreal kHeight = 22;
void paint(QPainter& painter, const QRectF& box, QStringView iso, const QColor& textColour);
} // namespace CountryMark

// The card of the country dialog: a search field above the list of the
// countries that match, the most used first.
class CountryPicker final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMaxWidth = 400;
    static constexpr int kMaxHeight = 560;

    explicit CountryPicker(QWidget* parent = nullptr);

    // The rows that match the search text, in the order shown: digits
    // (with "+" and blanks around them) search the dial codes, anything else
    // the names and the ISO code.
    static QList<const PhoneCountry*> matching(const QString& search);

    // Opens the dialog over the window of `context`; the chosen row, or null
    // when the dialog was dismissed.
    static QCoro::Task<const PhoneCountry*> pick(QWidget* context);

    QLineEdit* searchField() const { return m_search; }
    QListView* list() const { return m_list; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void choose(const QModelIndex& index);

    QLineEdit* m_search;
    QListView* m_list;
    CountryListModel* m_model;
};
