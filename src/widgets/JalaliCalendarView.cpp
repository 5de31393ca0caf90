#include "widgets/JalaliCalendarView.h"

#include "core/AmountText.h"
#include "core/JalaliDates.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"
#include "widgets/ThemeRules.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
constexpr qreal kMaxRowHeight = 42;
constexpr qreal kDaySize = 13;
constexpr qreal kHeaderRowHeight = 52;
constexpr qreal kYearRowHeight = 52;
constexpr qreal kYearPillWidth = 72;
constexpr qreal kYearPillHeight = 36;
constexpr int kYearColumns = 3;
constexpr char32_t kPreviousGlyph = Glyphs::chevronRight; // chevron pointing right: back, in right to left
constexpr char32_t kNextGlyph = Glyphs::chevronLeft;      // chevron pointing left: on
constexpr char32_t kOpenGlyph = Glyphs::expandMore;
constexpr char32_t kCloseGlyph = Glyphs::expandLess;

QString persianNumber(int value) {
    return AmountText::localizeDigits(QString::number(value));
}

int monthIndex(int year, int month) {
    return year * 12 + (month - 1);
}

JalaliDate addDays(const JalaliDate& date, int days) {
    return Jalali::fromGregorian(Jalali::toGregorian(date).addDays(days));
}

// The month's title with an arrow that opens and closes the year list.
class TitleButton final : public QAbstractButton {
  public:
    explicit TitleButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
    }
    void setOpen(bool open) {
        m_open = open;
        update();
    }
    QSize sizeHint() const override {
        const qreal text = ElementStyle::advance(this->text(), font());
        return {int(std::ceil(text + 24 + 20)), 40};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::current();
        if (underMouse() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ElementStyle::withAlpha(theme.onSurface(), 18));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, -2), 18, 18);
        }
        // Text at the start, the arrow after it.
        const QRectF textBox = QStyle::visualRect(layoutDirection(), rect(), rect().adjusted(10, 0, -30, 0));
        const QRectF arrowBox =
            QStyle::visualRect(layoutDirection(), rect(), QRect(width() - 30, 0, 24, height()));
        painter.setFont(font());
        painter.setPen(theme.onSurfaceVariant());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeading, text());
        ElementStyle::drawGlyph(painter, arrowBox, m_open ? kCloseGlyph : kOpenGlyph, 22,
                                theme.onSurfaceVariant());
    }

  private:
    bool m_open = false;
};

// The weekday letters over the days of the shown month.
class DayGrid final : public QWidget {
  public:
    explicit DayGrid(JalaliCalendarView* view) : QWidget(view), m_view(view) {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
    }

    qreal rowHeight() const { return std::min(kMaxRowHeight, height() / 7.0); }
    qreal columnWidth() const { return width() / 7.0; }

    // Column 0 is Saturday, standing at the right in right to left.
    QRectF cell(int row, int column) const {
        const qreal w = columnWidth();
        const qreal x = layoutDirection() == Qt::RightToLeft ? width() - (column + 1) * w : column * w;
        return {x, row * rowHeight(), w, rowHeight()};
    }

    QSize sizeHint() const override { return {7 * 44, int(7 * kMaxRowHeight)}; }
    QSize minimumSizeHint() const override { return {7 * 30, 7 * 28}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::current();
        const JalaliCalendarView::Options& options = m_view->options();
        const QColor accent = m_view->accent();
        const JalaliHolidays& holidays = options.holidays;

        const QFont letters = ElementStyle::font(12, QFont::DemiBold);
        painter.setFont(letters);
        for (int column = 0; column < 7; ++column) {
            const bool holiday = holidays.enabled && holidays.weekdays.contains(column + 1);
            painter.setPen(holiday ? Database::textInk(holidays.colour) : theme.onSurfaceVariant());
            painter.drawText(cell(0, column), Qt::AlignCenter, JalaliCalendarView::weekdayLetters()[column]);
        }

        const qreal circle = std::min(columnWidth(), rowHeight()) - 4;
        for (const JalaliCalendarView::DayCell& day : m_view->dayCells()) {
            const QRectF round(day.rect.center().x() - circle / 2, day.rect.center().y() - circle / 2, circle,
                               circle);
            QColor ink = theme.onSurface();
            if (!day.enabled)
                ink = theme.disabledText();
            else if (day.holiday)
                ink = Database::textInk(holidays.colour);
            else if (day.today)
                ink = Database::textInk(accent);
            painter.setPen(Qt::NoPen);
            if (day.selected) {
                ink = Database::onColor(accent);
                painter.setBrush(Database::fillUnder(accent, ink));
                painter.drawEllipse(round);
            } else if (day.enabled &&
                       (day.date == m_hovered || (hasFocus() && day.date == m_view->focusedDay()))) {
                painter.setBrush(ElementStyle::withAlpha(accent, day.date == m_hovered ? 22 : 34));
                painter.drawEllipse(round);
            }
            if (day.today && !day.selected) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(accent, 1));
                painter.drawEllipse(round.adjusted(0.5, 0.5, -0.5, -0.5));
            }
            painter.setFont(ElementStyle::font(kDaySize, day.selected ? QFont::Bold : QFont::Normal));
            painter.setPen(ink);
            painter.drawText(day.rect, Qt::AlignCenter, persianNumber(day.date.day));
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const JalaliDate hovered = dayAt(event->position());
        if (hovered != m_hovered) {
            m_hovered = hovered;
            update();
        }
    }

    void leaveEvent(QEvent*) override {
        m_hovered = {};
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const JalaliDate date = dayAt(event->position());
        if (date.year != 0) m_view->pick(date);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        switch (event->key()) {
        case Qt::Key_Left:
            m_view->moveFocusDay(rtl ? 1 : -1);
            break;
        case Qt::Key_Right:
            m_view->moveFocusDay(rtl ? -1 : 1);
            break;
        case Qt::Key_Up:
            m_view->moveFocusDay(-7);
            break;
        case Qt::Key_Down:
            m_view->moveFocusDay(7);
            break;
        case Qt::Key_PageUp:
            m_view->showPrevious();
            break;
        case Qt::Key_PageDown:
            m_view->showNext();
            break;
        case Qt::Key_Space:
        case Qt::Key_Select:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_view->pick(m_view->focusedDay());
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        update();
    }

    void focusInEvent(QFocusEvent* event) override {
        update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        update();
        QWidget::focusOutEvent(event);
    }

  private:
    JalaliDate dayAt(const QPointF& point) const {
        for (const JalaliCalendarView::DayCell& day : m_view->dayCells())
            if (day.enabled && day.rect.contains(point)) return day.date;
        return {};
    }

    JalaliCalendarView* m_view;
    JalaliDate m_hovered{};
};

// The years of the range, three to a row.
class YearGrid final : public QWidget {
  public:
    explicit YearGrid(JalaliCalendarView* view) : QWidget(), m_view(view) { setMouseTracking(true); }

    QList<int> years() const {
        QList<int> all;
        for (int year = m_view->options().firstDate.year; year <= m_view->options().lastDate.year; ++year)
            all << year;
        return all;
    }

    QRectF yearRect(int year) const {
        const int index = year - m_view->options().firstDate.year;
        const int row = index / kYearColumns;
        const int column = index % kYearColumns;
        const qreal w = width() / qreal(kYearColumns);
        const qreal x = layoutDirection() == Qt::RightToLeft ? width() - (column + 1) * w : column * w;
        return {x, row * kYearRowHeight, w, kYearRowHeight};
    }

    int heightFor() const {
        const int rows = (int(years().size()) + kYearColumns - 1) / kYearColumns;
        return int(rows * kYearRowHeight);
    }

    QSize sizeHint() const override { return {kYearColumns * 90, heightFor()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::current();
        const QColor accent = m_view->accent();
        const int selected = m_view->selectedDate().year;
        const int current = m_view->options().currentDate.year;
        for (const int year : years()) {
            const QRectF cell = yearRect(year);
            const QRectF pill(cell.center().x() - kYearPillWidth / 2, cell.center().y() - kYearPillHeight / 2,
                              kYearPillWidth, kYearPillHeight);
            QColor ink = theme.onSurfaceVariant();
            painter.setPen(Qt::NoPen);
            if (year == selected) {
                ink = Database::onColor(accent);
                painter.setBrush(Database::fillUnder(accent, ink));
                painter.drawRoundedRect(pill, kYearPillHeight / 2, kYearPillHeight / 2);
            } else {
                if (year == m_hovered) {
                    painter.setBrush(ElementStyle::withAlpha(accent, 22));
                    painter.drawRoundedRect(pill, kYearPillHeight / 2, kYearPillHeight / 2);
                }
                if (year == current) {
                    painter.setBrush(Qt::NoBrush);
                    painter.setPen(QPen(accent, 1));
                    painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), kYearPillHeight / 2,
                                            kYearPillHeight / 2);
                    ink = Database::textInk(accent);
                }
            }
            painter.setFont(ElementStyle::font(14, year == selected ? QFont::Bold : QFont::Normal));
            painter.setPen(ink);
            painter.drawText(cell, Qt::AlignCenter, persianNumber(year));
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const int year = yearAt(event->position());
        if (year != m_hovered) {
            m_hovered = year;
            update();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        if (const int year = yearAt(event->position())) m_view->pickYear(year);
    }

  private:
    int yearAt(const QPointF& point) const {
        for (const int year : years())
            if (yearRect(year).contains(point)) return year;
        return 0;
    }

    JalaliCalendarView* m_view;
    int m_hovered = 0;
};
} // namespace

const QStringList& JalaliCalendarView::monthNames() {
    static const QStringList names = [] {
        QStringList all;
        for (int month = 1; month <= 12; ++month)
            all << JalaliDates::monthName(month);
        return all;
    }();
    return names;
}

const QStringList& JalaliCalendarView::weekdayLetters() {
    static const QStringList letters{QStringLiteral("ش"), QStringLiteral("ی"), QStringLiteral("د"),
                                     QStringLiteral("س"), QStringLiteral("چ"), QStringLiteral("پ"),
                                     QStringLiteral("ج")};
    return letters;
}

QString JalaliCalendarView::monthTitle(int year, int month) {
    if (month < 1 || month > 12) return {};
    return monthNames()[month - 1] + QLatin1Char(' ') + persianNumber(year);
}

JalaliCalendarView::JalaliCalendarView(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_title(new TitleButton(this)),
      m_previous(new GlyphButton(kPreviousGlyph, 24, [] { return AppTheme::current().onSurfaceVariant(); })),
      m_next(new GlyphButton(kNextGlyph, 24, [] { return AppTheme::current().onSurfaceVariant(); })),
      m_days(new DayGrid(this)), m_years(new YearGrid(this)), m_yearScroll(new QScrollArea),
      m_stack(new QStackedLayout) {
    if (!m_options.accent.isValid()) m_options.accent = AppTheme::current().primary();
    ElementStyle::followTheme(this);
    m_title->setFont(ElementStyle::font(14, QFont::DemiBold));
    m_previous->setToolTip(QStringLiteral("ماه قبل"));
    m_next->setToolTip(QStringLiteral("ماه بعد"));
    for (QAbstractButton* button : {m_previous, m_next}) {
        button->setFixedSize(40, 40);
        button->setFocusPolicy(Qt::TabFocus);
    }
    connect(m_title, &QAbstractButton::clicked, this,
            [this] { setMode(m_mode == Mode::days ? Mode::years : Mode::days); });
    connect(m_previous, &QAbstractButton::clicked, this, &JalaliCalendarView::showPrevious);
    connect(m_next, &QAbstractButton::clicked, this, &JalaliCalendarView::showNext);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 0, 0);
    header->setSpacing(0);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_previous);
    header->addWidget(m_next);
    auto* headerBox = new QWidget;
    headerBox->setFixedHeight(int(kHeaderRowHeight));
    headerBox->setLayout(header);
    column->addWidget(headerBox);

    m_yearScroll->setWidget(m_years);
    m_yearScroll->setWidgetResizable(true);
    m_yearScroll->setFrameShape(QFrame::NoFrame);
    m_yearScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_yearScroll->viewport()->setAutoFillBackground(false);
    m_years->setAutoFillBackground(false);
    m_years->setMinimumHeight(static_cast<YearGrid*>(m_years)->heightFor());
    m_stack->addWidget(m_days);
    m_stack->addWidget(m_yearScroll);
    column->addLayout(m_stack, 1);

    m_focusDay = m_options.initialDate;
    showMonth(m_options.initialDate.year, m_options.initialDate.month);
}

bool JalaliCalendarView::inRange(const JalaliDate& date) const {
    return date >= m_options.firstDate && date <= m_options.lastDate;
}

void JalaliCalendarView::setSelectedDate(const JalaliDate& date) {
    m_options.initialDate = date;
    m_focusDay = date;
    showMonth(date.year, date.month);
}

void JalaliCalendarView::showMonth(int year, int month) {
    const int first = monthIndex(m_options.firstDate.year, m_options.firstDate.month);
    const int last = monthIndex(m_options.lastDate.year, m_options.lastDate.month);
    const int index = std::clamp(monthIndex(year, month), first, std::max(first, last));
    m_year = index / 12;
    m_month = index % 12 + 1;
    // The keyboard stays in the shown month, on an enabled day.
    if (m_focusDay.year != m_year || m_focusDay.month != m_month) {
        const int day = std::clamp(m_focusDay.day, 1, Jalali::monthLength(m_year, m_month));
        m_focusDay = {m_year, m_month, day};
    }
    m_focusDay = std::clamp(m_focusDay, m_options.firstDate, m_options.lastDate);
    refresh();
}

bool JalaliCalendarView::canShowPrevious() const {
    return monthIndex(m_year, m_month) > monthIndex(m_options.firstDate.year, m_options.firstDate.month);
}

bool JalaliCalendarView::canShowNext() const {
    return monthIndex(m_year, m_month) < monthIndex(m_options.lastDate.year, m_options.lastDate.month);
}

void JalaliCalendarView::showPrevious() {
    if (!canShowPrevious()) return;
    const int index = monthIndex(m_year, m_month) - 1;
    showMonth(index / 12, index % 12 + 1);
}

void JalaliCalendarView::showNext() {
    if (!canShowNext()) return;
    const int index = monthIndex(m_year, m_month) + 1;
    showMonth(index / 12, index % 12 + 1);
}

void JalaliCalendarView::setMode(Mode mode) {
    m_mode = mode;
    static_cast<TitleButton*>(m_title)->setOpen(mode == Mode::years);
    m_stack->setCurrentIndex(mode == Mode::days ? 0 : 1);
    m_previous->setVisible(mode == Mode::days);
    m_next->setVisible(mode == Mode::days);
    if (mode == Mode::years) {
        // The shown year in the middle of the list, once the list has its size.
        QTimer::singleShot(0, this, [this] {
            const QRectF shown = yearRect(m_year);
            m_yearScroll->verticalScrollBar()->setValue(
                int(shown.center().y() - m_yearScroll->viewport()->height() / 2.0));
        });
    } else {
        m_days->setFocus(Qt::OtherFocusReason);
    }
    refresh();
}

QRectF JalaliCalendarView::yearRect(int year) const {
    return static_cast<const YearGrid*>(m_years)->yearRect(year);
}

void JalaliCalendarView::pickYear(int year) {
    showMonth(year, m_month);
    setMode(Mode::days);
}

bool JalaliCalendarView::pick(const JalaliDate& date) {
    if (date.year == 0 || !inRange(date)) return false;
    m_options.initialDate = date;
    m_focusDay = date;
    showMonth(date.year, date.month);
    if (m_options.onDateChanged) m_options.onDateChanged(date);
    return true;
}

void JalaliCalendarView::moveFocusDay(int days) {
    const JalaliDate moved = addDays(m_focusDay, days);
    if (moved.year == 0 || !inRange(moved)) return;
    m_focusDay = moved;
    showMonth(moved.year, moved.month);
}

QList<JalaliCalendarView::DayCell> JalaliCalendarView::dayCells() const {
    QList<DayCell> cells;
    const int length = Jalali::monthLength(m_year, m_month);
    const std::optional<JalaliDate> first = Jalali::make(m_year, m_month, 1);
    if (!first || length == 0) return cells;
    const auto* grid = static_cast<const DayGrid*>(m_days);
    const int offset = Jalali::weekday(*first) - 1; // Saturday first
    const JalaliHolidays& holidays = m_options.holidays;
    for (int day = 1; day <= length; ++day) {
        const int index = offset + day - 1;
        DayCell cell;
        cell.date = {m_year, m_month, day};
        cell.rect = grid->cell(1 + index / 7, index % 7);
        cell.enabled = inRange(cell.date);
        cell.selected = cell.date == m_options.initialDate;
        cell.today = cell.date == m_options.currentDate;
        cell.holiday =
            holidays.enabled && holidays.weekdays.contains(index % 7 + 1) && cell.enabled && !cell.selected;
        cells << cell;
    }
    return cells;
}

void JalaliCalendarView::refresh() {
    m_title->setText(monthTitle(m_year, m_month));
    m_title->updateGeometry();
    m_previous->setEnabled(canShowPrevious());
    m_next->setEnabled(canShowNext());
    m_days->update();
    m_years->update();
}

#include "moc_JalaliCalendarView.cpp"
