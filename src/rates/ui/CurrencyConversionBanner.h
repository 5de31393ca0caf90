// What tells the reader that figures were converted between money units:
// the banner above a report's figures and the small hint tile of the home
// screen's summary strip. Both are rebuilt from the converter each time.
#pragma once

#include "rates/CurrencyConverter.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include <functional>

class CurrencyConversionBanner final : public QWidget {
    Q_OBJECT
  public:
    // `recompute` runs after a rate changed here, so the report can build a
    // new converter.
    CurrencyConversionBanner(CurrencyConverter converter, std::function<void()> recompute,
                             QWidget* parent = nullptr);

    const CurrencyConverter& converter() const { return m_converter; }
    // Whether the banner shows anything at all.
    bool shown() const { return m_shown; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();

    CurrencyConverter m_converter;
    std::function<void()> m_recompute;
    bool m_shown = false;
};

// Amounts were left out or the main currency given up.
bool conversionIsIncomplete(const CurrencyConverter& converter);

// The home summary strip's tile: a tinted box with an icon, the conversion's
// notes as its tooltip; pressing it opens the rates page. Its "incomplete"
// property says whether amounts were left out.
QAbstractButton* _conversionHintTile(const CurrencyConverter& converter, bool compact = false);
// The same from what a converter said: whether it was incomplete, its notes.
QAbstractButton* _conversionHintTile(bool incomplete, const QStringList& notes, bool compact = false);
