// The summary strip under the home header: five figure cards and, when
// amounts were converted or lacked a rate, the rates' conversion hint tile.
#pragma once

#include "home/HomeSummary.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

// One figure: title and icon on top, the value and its unit below.
class HomeMetricCard final : public QWidget {
    Q_OBJECT
  public:
    HomeMetricCard(const QString& title, const QString& value, char32_t icon, const QColor& colour,
                   bool compact, const QString& unit, QWidget* parent = nullptr);
    const QString& title() const { return title_; }
    const QString& value() const { return value_; }
    const QString& unit() const { return unit_; }
    QColor colour() const { return colour_; }
    char32_t icon() const { return icon_; }
    QSize sizeHint() const override { return {185, compact_ ? 54 : 78}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return compact_ ? 54 : 78; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString title_;
    QString value_;
    char32_t icon_;
    QColor colour_;
    bool compact_;
    QString unit_;
};

class HomeStrip final : public QWidget {
    Q_OBJECT
  public:
    // Live figures, or the placeholder strip ("---" everywhere) when null.
    HomeStrip(const std::optional<HomeSummary::Figures>& figures, bool narrow, QWidget* parent = nullptr);
    QList<HomeMetricCard*> cards() const { return cards_; }
    // The rates' hint tile (its "incomplete" property: amounts left out).
    QAbstractButton* hint() const { return hint_; }

  private:
    QList<HomeMetricCard*> cards_;
    QAbstractButton* hint_ = nullptr;
};
