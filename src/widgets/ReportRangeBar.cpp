#include "widgets/ReportRangeBar.h"

#include "core/JalaliDates.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/ThemeRules.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerTones.h"
#include "widgets/ReportUi.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QVariantAnimation>
#include <cmath>

namespace {
constexpr qreal kPillTextSize = 12.5;
constexpr int kPillPadX = 14;
constexpr int kPillHeight = 34;

QColor mix(const QColor& from, const QColor& to, qreal t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// A preset's pill. Whether it is selected is asked each time it is drawn,
// because "today" moves on; its look follows over 160 ms.
class RangePill final : public QAbstractButton {
  public:
    RangePill(const QString& label, QColor accent, std::function<bool()> selected)
        : m_accent(std::move(accent)), m_selected(std::move(selected)),
          m_animation(new QVariantAnimation(this)) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        m_target = m_selected();
        m_t = m_target ? 1 : 0;
        m_animation->setDuration(ReportRangeBar::kPillAnimationMs);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_t = value.toReal();
            update();
        });
        ElementStyle::followTheme(this);
    }

    QSize sizeHint() const override {
        const qreal text =
            ElementStyle::advance(this->text(), ElementStyle::font(kPillTextSize, QFont::Bold));
        return {int(std::ceil(text)) + 2 * kPillPadX, kPillHeight};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const bool selected = m_selected();
        if (selected != m_target) {
            m_target = selected;
            m_animation->stop();
            m_animation->setStartValue(m_t);
            m_animation->setEndValue(selected ? 1.0 : 0.0);
            m_animation->start();
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::current();
        const bool dark = theme.isDark();
        const QColor offFill = ElementStyle::withAlpha(theme.surface(), dark ? 120 : 200);
        const QColor onFill = ElementStyle::withAlpha(m_accent, dark ? 60 : 38);
        const qreal border = 1 + 0.5 * m_t;
        painter.setPen(QPen(mix(LedgerTones::line(theme), m_accent, m_t), border));
        painter.setBrush(mix(offFill, onFill, m_t));
        const QRectF pill = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        if (hasFocus()) {
            painter.setPen(QPen(ElementStyle::withAlpha(m_accent, 120), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(pill.adjusted(2, 2, -2, -2), pill.height() / 2 - 2,
                                    pill.height() / 2 - 2);
        }
        painter.setFont(ElementStyle::font(kPillTextSize, m_t >= 0.5 ? QFont::Bold : QFont::Medium));
        painter.setPen(Database::textInk(mix(theme.text(), m_accent, m_t)));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

  private:
    QColor m_accent;
    std::function<bool()> m_selected;
    QVariantAnimation* m_animation;
    bool m_target = false;
    qreal m_t = 0;
};

// Lays its children out in runs, each run centred, in the widget's direction.
class CentredFlow final : public QWidget {
  public:
    explicit CentredFlow(int gap) : m_gap(gap) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void add(QWidget* child) {
        child->setParent(this);
        m_children << child;
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override {
        int width = 0;
        for (const QWidget* child : m_children)
            width += child->sizeHint().width() + (width ? m_gap : 0);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override {
        int width = 0;
        for (const QWidget* child : m_children)
            width = std::max(width, child->sizeHint().width());
        return {width, heightForWidth(width)};
    }

  protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

  private:
    int place(int width, bool apply) const {
        QList<QList<QWidget*>> runs;
        int used = 0;
        for (QWidget* child : m_children) {
            const int w = child->sizeHint().width();
            if (runs.isEmpty() || (used + m_gap + w > width && !runs.last().isEmpty())) {
                runs.append(QList<QWidget*>());
                used = -m_gap;
            }
            runs.last() << child;
            used += m_gap + w;
        }
        int y = 0;
        for (const QList<QWidget*>& run : runs) {
            int runWidth = -m_gap;
            int runHeight = 0;
            for (const QWidget* child : run) {
                runWidth += child->sizeHint().width() + m_gap;
                runHeight = std::max(runHeight, child->sizeHint().height());
            }
            int x = (width - runWidth) / 2;
            for (QWidget* child : run) {
                const QSize size = child->sizeHint();
                if (apply) {
                    const QRect logical(x, y + (runHeight - size.height()) / 2, size.width(), size.height());
                    child->setGeometry(
                        QStyle::visualRect(layoutDirection(), QRect(0, 0, width, height()), logical));
                }
                x += size.width() + m_gap;
            }
            y += runHeight + m_gap;
        }
        return runs.isEmpty() ? 0 : y - m_gap;
    }

    int m_gap;
    QList<QWidget*> m_children;
};
} // namespace

const QList<ReportRangeBar::Preset>& ReportRangeBar::presets() {
    static const QList<Preset> all{
        {QStringLiteral("این ماه"), QStringLiteral("month")},
        {QStringLiteral("ماه گذشته"), QStringLiteral("lastMonth")},
        {QStringLiteral("از ابتدای سال"), QStringLiteral("year")},
        {QStringLiteral("سال گذشته"), QStringLiteral("lastYear")},
    };
    return all;
}

ReportRangeBar::Range ReportRangeBar::presetRange(const QString& key, const JalaliDate& today) {
    const int y = today.year;
    const int m = today.month;
    if (key == QLatin1String("month")) return {{y, m, 1}, today};
    if (key == QLatin1String("lastMonth")) {
        const int year = m == 1 ? y - 1 : y;
        const int month = m == 1 ? 12 : m - 1;
        return {{year, month, 1}, {year, month, Jalali::monthLength(year, month)}};
    }
    if (key == QLatin1String("year")) return {{y, 1, 1}, today};
    if (key == QLatin1String("lastYear")) return {{y - 1, 1, 1}, {y - 1, 12, Jalali::monthLength(y - 1, 12)}};
    return {today, today};
}

QString ReportRangeBar::label(const JalaliDate& date) {
    return JalaliDates::formatJalali(date);
}

ReportRangeBar::ReportRangeBar(const JalaliDate& from, const JalaliDate& to, const QColor& accent,
                               OnChanged onChanged, QWidget* extra, QWidget* parent)
    : QWidget(parent), m_range{from, to}, m_accent(accent), m_onChanged(std::move(onChanged)) {
    ElementStyle::followTheme(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 16, 14, 14);
    column->setSpacing(12);

    auto field = [&](bool isFrom) {
        JalaliDateField::Options options;
        options.value = JalaliDates::formatJalali(isFrom ? from : to);
        options.onChanged = [this, isFrom](const QString& text) { typed(isFrom, text); };
        options.decoration.label = isFrom ? QStringLiteral("از تاریخ") : QStringLiteral("تا تاریخ");
        options.decoration.icon = kDateGlyph;
        options.decoration.iconSize = 18;
        options.decoration.iconColour = accent;
        options.decoration.dense = true;
        options.decoration.fill = [] { return AppTheme::current().surface(); };
        options.decoration.radius = 12;
        options.decoration.border = ElementStyle::withAlpha(accent, 150);
        options.decoration.focusedBorder = accent;
        options.decoration.borderWidth = 1;
        options.decoration.focusedBorderWidth = 2;
        options.accent = accent;
        options.allowEmpty = false;
        options.showKeyHint = false;
        auto* widget = new JalaliDateField(std::move(options));
        // Each keeps its own editing state while the bar is redrawn.
        widget->setObjectName(isFrom ? QStringLiteral("range-from") : QStringLiteral("range-to"));
        return widget;
    };
    m_from = field(true);
    m_to = field(false);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(10);
    fields->addWidget(m_from, 1);
    fields->addWidget(m_to, 1);
    column->addLayout(fields);

    auto* flow = new CentredFlow(kPillGap);
    for (const Preset& preset : presets()) {
        const QString key = preset.key;
        auto* pill = new RangePill(preset.label, accent, [this, key] { return isPresetSelected(key); });
        pill->setObjectName(key);
        connect(pill, &QAbstractButton::clicked, this, [this, key] {
            // Computed anew at the click: the day may have changed.
            const Range range = presetRange(key, Jalali::today());
            if (m_onChanged) m_onChanged(range.from, range.to);
        });
        flow->add(pill);
        m_pills << pill;
    }
    column->addWidget(flow);
    if (extra) column->addWidget(extra);
}

void ReportRangeBar::setRange(const JalaliDate& from, const JalaliDate& to) {
    m_range = {from, to};
    m_from->setValue(JalaliDates::formatJalali(from));
    m_to->setValue(JalaliDates::formatJalali(to));
    for (QAbstractButton* pill : m_pills)
        pill->update();
}

QAbstractButton* ReportRangeBar::presetButton(const QString& key) const {
    for (QAbstractButton* pill : m_pills)
        if (pill->objectName() == key) return pill;
    return nullptr;
}

bool ReportRangeBar::isPresetSelected(const QString& key) const {
    return presetRange(key, Jalali::today()) == m_range;
}

void ReportRangeBar::typed(bool isFrom, const QString& text) {
    const std::optional<JalaliDate> date = JalaliDates::parseJalali(text);
    if (!date || !m_onChanged) return;
    // Nothing checks that from comes before to.
    if (isFrom)
        m_onChanged(*date, m_range.to);
    else
        m_onChanged(m_range.from, *date);
}

void ReportRangeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(LedgerTones::line(AppTheme::current()), 1));
    painter.setBrush(ReportUi::panelColour());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

#include "moc_ReportRangeBar.cpp"
