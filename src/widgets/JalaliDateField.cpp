#include "widgets/JalaliDateField.h"

#include "core/JalaliDates.h"
#include "widgets/AppTheme.h"
#include "widgets/Datepicker.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlyphButton.h"
#include "widgets/LedgerTones.h"
#include "widgets/ThemeRules.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {
constexpr std::array<int, 3> kWidths{4, 2, 2};
constexpr qreal kTextSize = 16;
constexpr qreal kLabelSize = 12;
constexpr qreal kHelpSize = 11;
constexpr qreal kLabelOverhang = 8;
constexpr qreal kBoxHeight = 52;
constexpr qreal kDenseBoxHeight = 44;
constexpr qreal kHelpHeight = 20;
constexpr qreal kIconRoom = 36;
constexpr qreal kButtonSide = 36;
constexpr qreal kSidePad = 6;
constexpr qreal kSegmentPadX = 6;
constexpr qreal kSegmentHeight = 30;
constexpr qreal kSegmentRadius = 8;
constexpr qreal kSeparatorPad = 2;
constexpr qreal kCalendarGlyphSize = 22;
// The icon stays while the date has this share of its full width.
constexpr qreal kIconKeptFrom = 0.8;

const QString kFieldFamily = QStringLiteral("IRANSansXRegularFaNum");

std::optional<int> number(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && !text.isEmpty() ? std::optional<int>(value) : std::nullopt;
}

QString padded(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QColor mix(const QColor& from, const QColor& to, qreal t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

} // namespace

const QString& JalaliDateField::keyHint() {
    static const QString text = QStringLiteral("← → جابجایی  •  ↑ ↓ یکی بیشتر/کمتر  •  یا تایپ کنید");
    return text;
}

const QString& JalaliDateField::calendarTooltip() {
    static const QString text = QStringLiteral("انتخاب از تقویم");
    return text;
}

JalaliDateField::JalaliDateField(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)),
      m_calendar(new GlyphButton(
          kCalendarGlyph, kCalendarGlyphSize, [this] { return accent(); }, this)) {
    // The button stays out of the focus order: the keys type the date.
    m_calendar->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_calendar->setToolTip(calendarTooltip());
    connect(m_calendar, &QAbstractButton::clicked, this, [this] { openCalendar(); });
    for (int i = 0; i < 3; ++i) {
        auto* animation = new QVariantAnimation(this);
        animation->setDuration(kAnimationMs);
        connect(animation, &QVariantAnimation::valueChanged, this, [this, i](const QVariant& value) {
            m_activeness[i] = value.toReal();
            update();
        });
        m_animations[i] = animation;
    }
    ElementStyle::followTheme(this);
    load(m_options.value);
}

JalaliDateField::~JalaliDateField() = default;

QColor JalaliDateField::accent() const {
    return m_options.accent.value_or(LedgerTones::of().accent());
}

QString JalaliDateField::composed() const {
    return m_segments[0] + QLatin1Char('/') + m_segments[1] + QLatin1Char('/') + m_segments[2];
}

QString JalaliDateField::helpLine() const {
    if (!m_options.decoration.helperText.isEmpty()) return m_options.decoration.helperText;
    if (hasFocus() && m_options.showKeyHint) return keyHint();
    return {};
}

void JalaliDateField::setValue(const QString& value) {
    if (value == m_options.value) return;
    m_options.value = value;
    if (value != composed()) load(value);
    syncLook();
}

// ---- editing

JalaliDate JalaliDateField::baseDate() const {
    return JalaliDates::parseJalali(m_options.value).value_or(Jalali::today());
}

bool JalaliDateField::allEmpty() const {
    return std::all_of(m_segments.begin(), m_segments.end(), [](const QString& s) { return s.isEmpty(); });
}

void JalaliDateField::load(const QString& text) {
    const std::optional<JalaliDate> parsed = JalaliDates::parseJalali(text);
    if (!parsed && m_options.allowEmpty) {
        m_segments = {};
        return;
    }
    const JalaliDate date = parsed.value_or(Jalali::today());
    m_segments = {padded(date.year, 4), padded(date.month, 2), padded(date.day, 2)};
}

void JalaliDateField::commitAll() {
    if (m_options.allowEmpty && allEmpty()) {
        report(QString());
        return;
    }
    const JalaliDate base = baseDate();
    int year = base.year;
    if (const std::optional<int> typed = number(m_segments[0])) {
        // Two digits stand for a year of this century: 03 is 1403.
        const int candidate = m_segments[0].size() == 2 ? 1400 + *typed : *typed;
        if (candidate >= kFirstYear && candidate <= kLastYear) year = candidate;
    }
    int month = base.month;
    if (const std::optional<int> typed = number(m_segments[1]); typed && *typed >= 1 && *typed <= 12)
        month = *typed;
    int day = base.day;
    if (const std::optional<int> typed = number(m_segments[2]); typed && *typed >= 1) day = *typed;
    // The base day may not exist in the chosen month either.
    day = std::min(day, Jalali::monthLength(year, month));
    set({year, month, day});
}

void JalaliDateField::set(const JalaliDate& date) {
    // The segments first: an owner that passes the text straight back finds
    // them equal and leaves them alone.
    m_segments = {padded(date.year, 4), padded(date.month, 2), padded(date.day, 2)};
    report(JalaliDates::formatJalali(date));
}

void JalaliDateField::report(const QString& text) {
    if (text == m_options.value || !m_options.onChanged) return;
    m_options.onChanged(text);
}

void JalaliDateField::type(int digit) {
    const QString typed = QString::number(digit);
    QString& segment = m_segments[m_active];
    QString text = m_fresh ? typed : segment + typed;
    if (text.size() > kWidths[m_active]) text = typed;
    segment = text;
    m_fresh = false;
    // A month cannot start with 2 to 9 and a day not with 4 to 9 and go on.
    const bool complete = text.size() == kWidths[m_active] ||
                          (m_active == 1 && text.size() == 1 && digit >= 2) ||
                          (m_active == 2 && text.size() == 1 && digit >= 4);
    if (!complete) return;
    if (m_active < 2) {
        moveTo(m_active + 1);
    } else {
        commitAll();
        m_fresh = true;
    }
}

void JalaliDateField::backspace() {
    QString& segment = m_segments[m_active];
    if (!m_fresh && !segment.isEmpty()) {
        segment.chop(1);
        return;
    }
    if (segment.isEmpty() && m_active > 0) --m_active;
    m_segments[m_active].clear();
    m_fresh = false;
}

void JalaliDateField::step(int delta) {
    if (m_options.allowEmpty && allEmpty()) {
        set(Jalali::today());
        m_fresh = true;
        return;
    }
    commitAll();
    const std::optional<JalaliDate> shown = JalaliDates::parseJalali(composed());
    if (!shown) return;
    JalaliDate date = *shown;
    switch (m_active) {
    case 0:
        date.year = std::clamp(date.year + delta, kFirstYear, kLastYear);
        break;
    case 1:
        date.month = ((date.month - 1 + delta) % 12 + 12) % 12 + 1;
        break;
    default: {
        const int length = Jalali::monthLength(date.year, date.month);
        date.day = ((date.day - 1 + delta) % length + length) % length + 1;
        break;
    }
    }
    // Esfand 30 of a leap year, one year on, is Esfand 29.
    date.day = std::min(date.day, Jalali::monthLength(date.year, date.month));
    set(date);
    m_fresh = true;
}

void JalaliDateField::moveTo(int index) {
    commitAll();
    m_active = (index % 3 + 3) % 3;
    m_fresh = true;
}

void JalaliDateField::submit() {
    commitAll();
    if (m_options.onSubmitted)
        m_options.onSubmitted();
    else
        focusNextChild();
}

QCoro::Task<void> JalaliDateField::openCalendar() {
    commitAll();
    syncLook();
    const JalaliDate initial = JalaliDates::parseJalali(composed()).value_or(Jalali::today());
    const JalaliDate first = kPickerFirst;
    const JalaliDate last = kPickerLast;
    const JalaliHolidays holidays{.weekdays = {7}, .colour = QColor::fromRgba(kHolidayRed), .enabled = true};
    QPointer<JalaliDateField> self(this);
    const std::optional<JalaliDate> picked =
        co_await Datepicker::customShowPersianDatePicker(this, first, holidays, initial, last);
    if (!self) co_return;
    if (picked) set(*picked);
    setFocus(Qt::OtherFocusReason);
    syncLook();
}

// ---- events

bool JalaliDateField::handles(const QKeyEvent* event) const {
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    const QString text = JalaliDates::latinDigits(event->text());
    if (text.size() != 1) return false;
    const QChar c = text.front();
    return (c >= u'0' && c <= u'9') || c == u'/' || c == u'.' || c == u'-' || c == u' ';
}

bool JalaliDateField::event(QEvent* event) {
    // The keys the field types with are its own, even where a page binds them.
    if (event->type() == QEvent::ShortcutOverride && handles(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void JalaliDateField::keyPressEvent(QKeyEvent* event) {
    if (!handles(event)) {
        // Shortcuts and every other key go on to the page.
        event->ignore();
        return;
    }
    event->accept();
    switch (event->key()) {
    case Qt::Key_Left:
        moveTo(m_active - 1);
        break;
    case Qt::Key_Right:
        moveTo(m_active + 1);
        break;
    case Qt::Key_Up:
        step(+1);
        break;
    case Qt::Key_Down:
        step(-1);
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        backspace();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        submit();
        break;
    default: {
        const QChar c = JalaliDates::latinDigits(event->text()).front();
        if (c.isDigit())
            type(c.unicode() - u'0');
        else
            moveTo(m_active + 1);
        break;
    }
    }
    syncLook();
}

void JalaliDateField::focusInEvent(QFocusEvent* event) {
    m_fresh = true;
    syncLook();
    QWidget::focusInEvent(event);
}

void JalaliDateField::focusOutEvent(QFocusEvent* event) {
    // Leaving the field always reports a whole date (or "" where allowed).
    // A field hidden with its page (closed, being destroyed) reports
    // nothing: its owner may be gone already.
    if (isVisible()) commitAll();
    syncLook();
    QWidget::focusOutEvent(event);
}

void JalaliDateField::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    for (int i = 0; i < 3; ++i) {
        if (segmentRect(i).adjusted(-kSeparatorPad, -4, kSeparatorPad, 4).contains(event->position())) {
            moveTo(i);
            break;
        }
    }
    setFocus(Qt::MouseFocusReason);
    syncLook();
}

void JalaliDateField::resizeEvent(QResizeEvent* event) {
    m_calendar->setGeometry(geometry().button.toAlignedRect());
    QWidget::resizeEvent(event);
}

void JalaliDateField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange)
        m_calendar->setGeometry(geometry().button.toAlignedRect());
    QWidget::changeEvent(event);
}

void JalaliDateField::syncLook() {
    for (int i = 0; i < 3; ++i) {
        const qreal target = hasFocus() && i == m_active ? 1.0 : 0.0;
        QVariantAnimation* animation = m_animations[i];
        const bool moving = animation->state() == QAbstractAnimation::Running;
        if ((moving && animation->endValue().toReal() == target) || (!moving && m_activeness[i] == target))
            continue;
        animation->stop();
        animation->setStartValue(m_activeness[i]);
        animation->setEndValue(target);
        animation->start();
    }
    update();
}

// ---- layout and painting

bool JalaliDateField::reservesHelpLine() const {
    // Kept while the key hint is hidden, so the page does not jump on focus.
    return !m_options.decoration.helperText.isEmpty() || m_options.showKeyHint;
}

JalaliDateField::Geometry JalaliDateField::geometry() const {
    const Decoration& d = m_options.decoration;
    const qreal top = d.label.isEmpty() ? 0 : kLabelOverhang;
    const qreal boxHeight = d.dense ? kDenseBoxHeight : kBoxHeight;
    Geometry g;
    g.box = QRectF(0, top, width(), boxHeight);
    // Laid out for left to right, then mirrored: the icon at the start, the
    // button at the end.
    const Qt::LayoutDirection direction = layoutDirection();
    auto visual = [&](const QRectF& logical) {
        return QRectF(QStyle::visualRect(direction, rect(), logical.toAlignedRect()));
    };
    qreal start = kSidePad;
    // A field too narrow for its date gives the room of its icon to the date.
    const qreal room = width() - 2 * kSidePad - kButtonSide;
    if (d.icon && room - (kIconRoom - 4) >= kIconKeptFrom * naturalRowWidth()) {
        g.icon = visual(QRectF(start, g.box.top(), kIconRoom - 4, boxHeight));
        start += kIconRoom - 4;
    }
    const qreal end = g.box.right() - kSidePad - kButtonSide;
    g.button = visual(QRectF(end, g.box.center().y() - kButtonSide / 2, kButtonSide, kButtonSide));
    g.segments = visual(QRectF(start, g.box.top(), std::max(end - start, 0.0), boxHeight));
    if (reservesHelpLine()) g.help = QRectF(12, g.box.bottom() + 2, std::max(width() - 24, 0), kHelpHeight);
    return g;
}

namespace {
// Widths at full size, measured in the heaviest weight and for the widest
// text, so the row does not shift as segments fill or activate.
struct RowWidths {
    std::array<qreal, 3> segments{};
    qreal separator = 0;
    qreal total = 0;
};

RowWidths rowWidths() {
    const QFont font = ElementStyle::designFont(kFieldFamily, kTextSize, QFont::Bold);
    const qreal digit = ElementStyle::advance(QStringLiteral("0000"), font) / 4;
    const qreal dash = ElementStyle::advance(QStringLiteral("----"), font) / 4;
    const qreal glyph = std::max(digit, dash);
    RowWidths w;
    w.separator = ElementStyle::advance(QStringLiteral("/"), font) + 2 * kSeparatorPad;
    w.total = 2 * w.separator;
    for (int i = 0; i < 3; ++i) {
        w.segments[i] = kWidths[i] * glyph + 2 * kSegmentPadX;
        w.total += w.segments[i];
    }
    return w;
}
} // namespace

qreal JalaliDateField::naturalRowWidth() const {
    return rowWidths().total;
}

JalaliDateField::Row JalaliDateField::row() const {
    const RowWidths w = rowWidths();
    const std::array<qreal, 3>& widths = w.segments;
    const qreal separator = w.separator;
    const qreal natural = w.total;
    const QRectF room = geometry().segments;
    Row r;
    // Shrunk to fit a narrow field, never enlarged.
    r.scale = natural > 0 && room.width() < natural ? std::max(room.width(), 1.0) / natural : 1.0;
    const qreal height = kSegmentHeight * r.scale;
    qreal x = room.center().x() - natural * r.scale / 2;
    const qreal y = room.center().y() - height / 2;
    for (int i = 0; i < 3; ++i) {
        r.segments[i] = QRectF(x, y, widths[i] * r.scale, height);
        x += widths[i] * r.scale;
        if (i < 2) {
            r.separators[i] = QRectF(x, y, separator * r.scale, height);
            x += separator * r.scale;
        }
    }
    return r;
}

QRectF JalaliDateField::segmentRect(int index) const {
    return row().segments.at(std::clamp(index, 0, 2));
}

QSize JalaliDateField::sizeHint() const {
    const Decoration& d = m_options.decoration;
    const qreal height = (d.label.isEmpty() ? 0 : kLabelOverhang) + (d.dense ? kDenseBoxHeight : kBoxHeight) +
                         (reservesHelpLine() ? kHelpHeight + 2 : 0);
    const qreal width = 2 * kSidePad + (d.icon ? kIconRoom : 0) + naturalRowWidth() + kButtonSide + 8;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize JalaliDateField::minimumSizeHint() const {
    return {int(2 * kSidePad + kButtonSide + 60), sizeHint().height()};
}

void JalaliDateField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::current();
    const Decoration& d = m_options.decoration;
    const Geometry g = geometry();
    const QColor accentColour = accent();
    const bool focused = hasFocus();
    const QColor muted = Database::mutedText();

    // The floating label interrupts the border at the start of its top edge.
    const QFont labelFont = ElementStyle::font(kLabelSize);
    QRectF labelBox;
    if (!d.label.isEmpty()) {
        const QFontMetricsF metrics(labelFont);
        const qreal w = std::min(metrics.horizontalAdvance(d.label) + 8, std::max(g.box.width() - 40, 0.0));
        labelBox = QRectF(QStyle::visualRect(
            layoutDirection(), rect(),
            QRectF(g.box.left() + 12, g.box.top() - metrics.height() / 2, w, metrics.height())
                .toAlignedRect()));
    }

    const qreal penWidth = focused ? d.focusedBorderWidth : d.borderWidth;
    const QColor border =
        focused ? d.focusedBorder.value_or(accentColour) : d.border.value_or(Database::fieldOutline());
    const QRectF outline = g.box.adjusted(penWidth / 2, penWidth / 2, -penWidth / 2, -penWidth / 2);
    if (d.fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(d.fill());
        painter.drawRoundedRect(outline, d.radius, d.radius);
    }
    painter.save();
    if (labelBox.isValid()) {
        QPainterPath clip;
        clip.addRect(rect());
        QPainterPath gap;
        gap.addRect(labelBox);
        painter.setClipPath(clip.subtracted(gap));
    }
    painter.setPen(QPen(border, penWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, d.radius, d.radius);
    painter.restore();

    if (labelBox.isValid()) {
        painter.setFont(labelFont);
        painter.setPen(focused ? Database::textInk(accentColour) : theme.onSurfaceVariant());
        painter.drawText(labelBox, Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetricsF(labelFont).elidedText(d.label, Qt::ElideRight, labelBox.width() - 8));
    }
    if (!g.icon.isEmpty())
        ElementStyle::drawGlyph(painter, g.icon, d.icon, d.iconSize, d.iconColour.value_or(muted));

    // The segments run left to right whatever the direction around them.
    const Row r = row();
    const QColor plain = theme.onSurface();
    const int activeAlpha = theme.isDark() ? 70 : 40;
    for (int i = 0; i < 2; ++i) {
        const QFont font = ElementStyle::designFont(kFieldFamily, kTextSize * r.scale, QFont::Medium);
        painter.setFont(font);
        painter.setPen(muted);
        painter.drawText(r.separators[i], Qt::AlignCenter, QStringLiteral("/"));
    }
    for (int i = 0; i < 3; ++i) {
        const qreal t = m_activeness[i];
        if (t > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ElementStyle::withAlpha(accentColour, int(std::round(activeAlpha * t))));
            painter.drawRoundedRect(r.segments[i], kSegmentRadius * r.scale, kSegmentRadius * r.scale);
        }
        const bool empty = m_segments[i].isEmpty();
        const QString text = empty ? QString(kWidths[i], QLatin1Char('-')) : m_segments[i];
        const QFont font = ElementStyle::designFont(kFieldFamily, kTextSize * r.scale,
                                                    t >= 0.5 ? QFont::Bold : QFont::Medium);
        painter.setFont(font);
        painter.setPen(empty ? muted : mix(plain, Database::textInk(accentColour), t));
        painter.setLayoutDirection(Qt::LeftToRight);
        painter.drawText(r.segments[i], Qt::AlignCenter, text);
    }

    const QString help = helpLine();
    if (!help.isEmpty() && g.help.isValid()) {
        const QFont font = ElementStyle::font(kHelpSize);
        painter.setFont(font);
        painter.setPen(muted);
        painter.setLayoutDirection(layoutDirection());
        painter.drawText(g.help,
                         Qt::AlignVCenter | Qt::AlignAbsolute |
                             (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft),
                         QFontMetricsF(font).elidedText(help, Qt::ElideRight, g.help.width()));
    }
}

#include "moc_JalaliDateField.cpp"
