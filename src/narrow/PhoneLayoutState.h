// The narrow layout's own state, kept by the host page for its whole life so
// that it survives switches between the wide and the narrow layouts.
#pragma once

#include <QObject>

class PhoneLayoutState final : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Grows by one after every narrow build; open sheets rebuild on it.
    int phoneRelayout() const { return m_relayout; }
    void bumpRelayout() { emit relayoutChanged(++m_relayout); }

    bool phoneTotalsExpanded = false;

    int phoneOpenSheets() const { return m_openSheets; }
    void raiseOpenSheets() { emit openSheetsChanged(++m_openSheets); }
    void lowerOpenSheets() {
        if (m_openSheets > 0) emit openSheetsChanged(--m_openSheets);
    }

  Q_SIGNALS:
    void relayoutChanged(int count);
    void openSheetsChanged(int count);

  private:
    int m_relayout = 0;
    int m_openSheets = 0;
};
