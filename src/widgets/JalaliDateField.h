// The one date entry of the program: a Jalali date shown as three segments
// (year, month, day, left to right in any direction) that are typed, stepped
// with the arrow keys and erased one at a time, and a button that opens the
// calendar. The owner gives the date text and learns each new text through
// its callback; the field reports only whole, valid dates in the stored text
// form (or "" where an empty date is allowed).
#pragma once

#include "storage/Jalali.h"
#include "widgets/Glyphs.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QVariantAnimation;

// Label, icon, border and help line chosen by the owner. Every member has an
// explicit initialiser, so designated lists may leave any out.
struct JalaliDateFieldDecoration {
    QString label{};   // floats on the border's top edge; empty: none
    char32_t icon = 0; // before the segments; 0: none
    qreal iconSize = 18;
    std::optional<QColor> iconColour{};    // without: the muted text colour
    QString helperText{};                  // the owner's help line; wins over the key hint
    std::function<QColor()> fill{};        // inside the border, asked when drawn; without: none
    std::optional<QColor> border{};        // without: the theme's field outline
    std::optional<QColor> focusedBorder{}; // without: the accent
    qreal borderWidth = 1;
    qreal focusedBorderWidth = 2;
    qreal radius = 12;
    bool dense = false;
};

class JalaliDateField final : public QWidget {
    Q_OBJECT
  public:
    using Decoration = JalaliDateFieldDecoration;

    struct Options {
        QString value{};                                 // may be empty or malformed
        std::function<void(const QString&)> onChanged{}; // every new date text
        Decoration decoration{};
        std::optional<QColor> accent{};      // without: the default ledger accent of the theme
        std::function<void()> onSubmitted{}; // Enter; without: the focus moves on
        bool allowEmpty = false;
        bool showKeyHint = false;
    };

    // The years the field accepts; the calendar offers a narrower range.
    static constexpr int kFirstYear = 1300;
    static constexpr int kLastYear = 1499;
    static constexpr JalaliDate kPickerFirst{1385, 8, 1};
    static constexpr JalaliDate kPickerLast{1450, 9, 1};
    static constexpr QRgb kHolidayRed = 0xFFF44336;
    static constexpr char32_t kCalendarGlyph = Glyphs::editCalendar;
    static constexpr int kAnimationMs = 120;
    static const QString& keyHint();
    static const QString& calendarTooltip();

    explicit JalaliDateField(Options options, QWidget* parent = nullptr);
    ~JalaliDateField() override;

    // The owner's current text. A text equal to what the segments already
    // show leaves them (and a segment being typed) alone.
    void setValue(const QString& value);
    const QString& value() const { return m_options.value; }

    // The segments as typed: year, month, day.
    QStringList segments() const { return {m_segments[0], m_segments[1], m_segments[2]}; }
    // 0 year, 1 month, 2 day.
    int activeSegment() const { return m_active; }
    // The next digit starts the active segment afresh.
    bool isFresh() const { return m_fresh; }
    // The segments joined with "/" as they stand.
    QString composed() const;
    QColor accent() const;
    // The help line under the field right now; empty: none.
    QString helpLine() const;
    QAbstractButton* calendarButton() const { return m_calendar; }
    const Decoration& decoration() const { return m_options.decoration; }
    // Where a segment's text stands, in the field's coordinates.
    QRectF segmentRect(int index) const;

    // Commits, opens the calendar on the shown date (today when it shows
    // none) and sets the picked date; completes once the calendar closed.
    QCoro::Task<void> openCalendar();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Geometry {
        QRectF box;      // inside the border
        QRectF icon;     // empty without an icon
        QRectF button;   // the calendar button
        QRectF segments; // the room of the segment row
        QRectF help;     // the help line; empty without one
    };
    Geometry geometry() const;
    // The segment row's layout at the field's present width.
    struct Row {
        qreal scale = 1;
        std::array<QRectF, 3> segments{};
        std::array<QRectF, 2> separators{};
    };
    Row row() const;
    qreal naturalRowWidth() const;
    bool reservesHelpLine() const;
    bool handles(const QKeyEvent* event) const;

    JalaliDate baseDate() const;
    bool allEmpty() const;
    void load(const QString& text);
    void commitAll();
    void set(const JalaliDate& date);
    void report(const QString& text);
    void type(int digit);
    void backspace();
    void step(int delta);
    void moveTo(int index);
    void submit();
    void syncLook();

    Options m_options;
    std::array<QString, 3> m_segments{};
    int m_active = 2;
    bool m_fresh = true;
    QAbstractButton* m_calendar;
    // How active each segment looks, 0 to 1, moving over 120 ms.
    std::array<qreal, 3> m_activeness{};
    std::array<QVariantAnimation*, 3> m_animations{};
};
