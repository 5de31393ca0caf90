// The price field of a row that has suggested prices: an arrow opens a list
// of them laid over the window beside the field. The list never takes the
// keyboard: the field keeps it, and its keys move through the list.
#pragma once

#include "accounting/PriceSuggestionKeys.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

struct InvoiceItem;
class QLineEdit;
class QPushButton;

class PriceCellWithSuggestions final : public QWidget {
    Q_OBJECT
  public:
    PriceCellWithSuggestions(InvoiceItem* row, QColor accent, std::function<void()> onChanged, QWidget* parent = nullptr);
    ~PriceCellWithSuggestions() override;

    QLineEdit* field() const { return m_field; }
    QPushButton* arrow() const { return m_arrow; }
    // The floating list while it is open, else nullptr.
    QWidget* overlay() const { return m_overlay; }
    bool isOpen() const { return m_keys.isOpen(); }
    int highlighted() const { return m_keys.highlighted(); }
    // The list's entries, top to bottom.
    QList<QPushButton*> entries() const;

    void _showOverlay();
    void _removeOverlay();
    void _applyPrice(int index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _rebuildOverlay();

    InvoiceItem* m_row;
    QColor m_accent;
    std::function<void()> m_onChanged;
    QLineEdit* m_field;
    QPushButton* m_arrow;
    QPointer<QWidget> m_overlay;
    PriceSuggestionKeys m_keys;
};
