// A compact time-of-day control: three looping wheels (hours, minutes,
// seconds) and a button that jumps to the current time. Every change is
// reported at once; it has no OK or cancel of its own.
#pragma once

#include "widgets/Glyphs.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class LoopingWheel;
class QAbstractButton;
class QLabel;

struct IRTimeModel {
    int hour = 0;   // 0 to 23
    int minute = 0; // 0 to 59
    int second = 0; // 0 to 59

    // 09:05: hours and minutes only.
    QString toString() const;
    bool operator==(const IRTimeModel&) const = default;
};

class IRTimePicker final : public QWidget {
    Q_OBJECT
  public:
    // Every member has an explicit initialiser, so designated lists may
    // leave any out.
    struct Options {
        IRTimeModel initialTime{};
        bool showSeconds = true;
        bool showNowButton = true;
        QString nowLabel = QStringLiteral("انتخاب اکنون");
        int maxHeight = 160; // of the wheel row
        std::function<void(const IRTimeModel&)> onSelected{};
        std::optional<QFont> nowLabelFont{}; // without: the page font at size 14
        std::optional<QFont> textFont{};     // of the rows and separators
        char32_t nowIcon = Glyphs::schedule;
        int nowIconWeight = 100;
        qreal diameterRatio = 0.85;
        qreal squeeze = 1.3;
    };

    // Percentages of the (capped) window width.
    static constexpr qreal kWheelWidthPercent = 17;
    static constexpr qreal kRowHeightPercent = 8.5;
    static constexpr qreal kNowPaddingPercent = 2;
    static constexpr qreal kNowGapPercent = 1; // of the window height
    static constexpr int kNowIndent = 20;
    static constexpr qreal kTextSize = 16;

    explicit IRTimePicker(Options options, QWidget* parent = nullptr);

    IRTimeModel time() const { return m_time; }
    LoopingWheel* hourWheel() const { return m_hours; }
    LoopingWheel* minuteWheel() const { return m_minutes; }
    LoopingWheel* secondWheel() const { return m_seconds; } // null without seconds
    QAbstractButton* nowButton() const { return m_now; }    // null without it

    // Sets the wheels to the clock's local time and reports it once.
    void selectNow();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followWindow();
    void report();

    Options m_options;
    IRTimeModel m_time;
    LoopingWheel* m_hours = nullptr;
    LoopingWheel* m_minutes = nullptr;
    LoopingWheel* m_seconds = nullptr;
    QAbstractButton* m_now = nullptr;
    QWidget* m_wheelRow = nullptr;
    QList<QLabel*> m_separators;
    QPointer<QWidget> m_watchedWindow;
};
