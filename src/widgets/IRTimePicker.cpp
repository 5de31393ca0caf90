#include "widgets/IRTimePicker.h"

#include "platform/Clock.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/ThemeRules.h"
#include "widgets/LoopingWheel.h"
#include "widgets/Responsive.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <cmath>

namespace {
QStringList twoDigitRows(int count) {
    QStringList rows;
    for (int i = 0; i < count; ++i)
        rows << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return rows;
}

// The now button: the icon and the label on a rounded, tinted-on-hover face.
class NowButton final : public QAbstractButton {
  public:
    NowButton(char32_t icon, int iconWeight, const QString& label, const QFont& font,
              QWidget* parent = nullptr)
        : QAbstractButton(parent), m_icon(icon), m_iconWeight(iconWeight) {
        setText(label);
        setFont(font);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        ElementStyle::followTheme(this);
    }

    void setPadding(qreal padding) {
        m_padding = padding;
        updateGeometry();
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        const qreal icon = metrics.height() * 1.2;
        return {int(std::ceil(2 * m_padding + icon + 6 + metrics.horizontalAdvance(text()))),
                int(std::ceil(2 * m_padding + std::max(icon, metrics.height())))};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = Database::textInk(AppTheme::current().primary());
        if (underMouse() || isDown() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ElementStyle::withAlpha(colour, isDown() ? 40 : 22));
            painter.drawRoundedRect(QRectF(rect()), 12, 12);
        }
        const QFontMetricsF metrics(font());
        const qreal icon = metrics.height() * 1.2;
        const QRectF inner = QRectF(rect()).adjusted(m_padding, m_padding, -m_padding, -m_padding);
        // The icon at the start, then the label.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF iconBox(rtl ? inner.right() - icon : inner.left(), inner.center().y() - icon / 2, icon,
                             icon);
        ElementStyle::drawGlyph(painter, iconBox, m_icon, icon, colour, m_iconWeight);
        const QRectF label =
            rtl ? QRectF(inner.left(), inner.top(), inner.width() - icon - 6, inner.height())
                : QRectF(inner.left() + icon + 6, inner.top(), inner.width() - icon - 6, inner.height());
        painter.setFont(font());
        painter.setPen(colour);
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeading, text());
    }

  private:
    char32_t m_icon;
    int m_iconWeight;
    qreal m_padding = 9;
};
} // namespace

QString IRTimeModel::toString() const {
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

IRTimePicker::IRTimePicker(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_time(m_options.initialTime) {
    const QFont textFont =
        m_options.textFont.value_or(ElementStyle::designFont(QStringLiteral("IRANSansXVF"), kTextSize, 400));
    auto look = [&] {
        LoopingWheel::Look wheel;
        wheel.diameterRatio = m_options.diameterRatio;
        wheel.squeeze = m_options.squeeze;
        wheel.font = textFont;
        wheel.colour = [] { return AppTheme::current().text(); };
        return wheel;
    };
    m_hours = new LoopingWheel(twoDigitRows(24), m_time.hour, look());
    m_minutes = new LoopingWheel(twoDigitRows(60), m_time.minute, look());
    if (m_options.showSeconds) m_seconds = new LoopingWheel(twoDigitRows(60), m_time.second, look());

    // The wheels run left to right whatever the direction around them.
    m_wheelRow = new QWidget;
    m_wheelRow->setLayoutDirection(Qt::LeftToRight);
    m_wheelRow->setMaximumHeight(m_options.maxHeight);
    auto* row = new QHBoxLayout(m_wheelRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    auto separator = [&] {
        auto* label = new QLabel(QStringLiteral(" : "));
        label->setFont(textFont);
        m_separators << label;
        return label;
    };
    row->addWidget(m_hours);
    row->addWidget(separator());
    row->addWidget(m_minutes);
    if (m_seconds) {
        row->addWidget(separator());
        row->addWidget(m_seconds);
    }
    row->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_wheelRow, 1);

    for (LoopingWheel* wheel : {m_hours, m_minutes, m_seconds}) {
        if (!wheel) continue;
        wheel->setFixedHeight(m_options.maxHeight);
        connect(wheel, &LoopingWheel::currentIndexChanged, this, [this, wheel](int index) {
            const int value = wheel->rows().value(index).toInt();
            if (wheel == m_hours) m_time.hour = value;
            if (wheel == m_minutes) m_time.minute = value;
            if (wheel == m_seconds) m_time.second = value;
            report();
        });
    }

    if (m_options.showNowButton) {
        auto* now = new NowButton(m_options.nowIcon, m_options.nowIconWeight, m_options.nowLabel,
                                  m_options.nowLabelFont.value_or(ElementStyle::font(14)));
        m_now = now;
        connect(m_now, &QAbstractButton::clicked, this, &IRTimePicker::selectNow);
        auto* nowRow = new QHBoxLayout;
        nowRow->setContentsMargins(0, 0, 0, 0);
        nowRow->addSpacing(kNowIndent);
        nowRow->addWidget(m_now);
        nowRow->addStretch(1);
        column->addSpacing(0); // the gap above, set with the window's height
        column->addLayout(nowRow);
    }
    followWindow();
}

void IRTimePicker::report() {
    if (m_options.onSelected) m_options.onSelected(m_time);
}

void IRTimePicker::selectNow() {
    const QTime now = Clock::current().nowLocal().time();
    m_time = {now.hour(), now.minute(), now.second()};
    // The wheels stand on the new values at once and report nothing; the
    // time is reported once, whole.
    m_hours->setCurrentIndex(m_time.hour);
    m_minutes->setCurrentIndex(m_time.minute);
    if (m_seconds) m_seconds->setCurrentIndex(m_time.second);
    report();
}

void IRTimePicker::followWindow() {
    const qreal wheelWidth = Responsive::mGetPercentOfWidth(this, kWheelWidthPercent);
    const qreal rowHeight = Responsive::mGetPercentOfWidth(this, kRowHeightPercent);
    for (LoopingWheel* wheel : {m_hours, m_minutes, m_seconds}) {
        if (!wheel) continue;
        wheel->setFixedWidth(int(std::floor(wheelWidth)));
        wheel->setRowHeight(rowHeight);
    }
    if (auto* now = static_cast<NowButton*>(m_now)) {
        now->setPadding(Responsive::mGetPercentOfWidth(this, kNowPaddingPercent));
        auto* column = static_cast<QBoxLayout*>(layout());
        if (QLayoutItem* gap = column->itemAt(1); gap && gap->spacerItem())
            gap->spacerItem()->changeSize(
                0, int(std::round(Responsive::mGetPercentOfHeight(this, kNowGapPercent))),
                QSizePolicy::Minimum, QSizePolicy::Fixed);
        column->invalidate();
    }
}

void IRTimePicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* window = this->window();
    if (window != m_watchedWindow) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window;
        if (window != this) window->installEventFilter(this);
    }
    followWindow();
}

bool IRTimePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) followWindow();
    return QWidget::eventFilter(watched, event);
}

#include "moc_IRTimePicker.cpp"
