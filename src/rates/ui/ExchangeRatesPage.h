// src/rates/ui/ holds the rates panel and page, the rate dialog, the fetch with
// its toasts, the reports' conversion banner and the home strip's hint tile.
//
// A page holding only the rates panel, under a title bar with the back
// button; the report banner and the home hint tile push it.
#pragma once

#include <QWidget>

class ExchangeRatesPanel;

class ExchangeRatesPage final : public QWidget {
    Q_OBJECT
  public:
    explicit ExchangeRatesPage(QWidget* parent = nullptr);
    ExchangeRatesPanel* panel() const { return m_panel; }

  private:
    ExchangeRatesPanel* m_panel;
};
