// The period bar of the report pages: two date fields (from, to) and four
// ready-made periods computed from today (this month, last month, since the
// start of the year, last year). It keeps no range of its own: it shows the
// pair its owner gives and reports a new pair when a period is clicked or a
// valid date typed; the owner stores it and gives it back.
#pragma once

#include "storage/Jalali.h"
#include "widgets/Glyphs.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class JalaliDateField;
class QAbstractButton;

class ReportRangeBar final : public QWidget {
    Q_OBJECT
  public:
    using OnChanged = std::function<void(const JalaliDate& from, const JalaliDate& to)>;

    struct Range {
        JalaliDate from{};
        JalaliDate to{};
        bool operator==(const Range&) const = default;
    };

    struct Preset {
        QString label;
        QString key;
    };

    static constexpr qreal kRadius = 20;
    static constexpr int kPillGap = 8;
    static constexpr int kPillAnimationMs = 160;
    static constexpr char32_t kDateGlyph = Glyphs::dateRange;

    // "این ماه", "ماه گذشته", "از ابتدای سال", "سال گذشته", in this order.
    static const QList<Preset>& presets();
    // The range a preset stands for on a given day; an unknown key gives
    // today alone.
    static Range presetRange(const QString& key, const JalaliDate& today);
    // 1403/05/09: how report pages write their periods.
    static QString label(const JalaliDate& date);

    // Takes `extra`.
    ReportRangeBar(const JalaliDate& from, const JalaliDate& to, const QColor& accent, OnChanged onChanged,
                   QWidget* extra = nullptr, QWidget* parent = nullptr);

    // The owner's new pair.
    void setRange(const JalaliDate& from, const JalaliDate& to);
    Range range() const { return m_range; }

    JalaliDateField* fromField() const { return m_from; }
    JalaliDateField* toField() const { return m_to; }
    QAbstractButton* presetButton(const QString& key) const;
    // Whether the bar's pair is the preset's range for today, as drawn.
    bool isPresetSelected(const QString& key) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void typed(bool isFrom, const QString& text);

    Range m_range;
    QColor m_accent;
    OnChanged m_onChanged;
    JalaliDateField* m_from;
    JalaliDateField* m_to;
    QList<QAbstractButton*> m_pills;
};
