#include "settings/SettingsParts.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerHeader.h"
#include "widgets/LedgerTones.h"
#include "widgets/WrapLayout.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace SettingsUi {

namespace {
constexpr QRgb kTealLight = 0xFF00796B;
constexpr QRgb kTealDark = 0xFF4DB6AC;
constexpr qreal kCardRadius = 16;
constexpr int kLogoHeight = 140, kLogoDrawn = 100, kRemoveSide = 26;

QColor cardFill(const AppTheme& theme) {
    return theme.isDark() ? theme.surfaceContainerLow() : QColor(Qt::white);
}

// The button that removes the logo: a small red disc with a cross.
class RemoveButton final : public QAbstractButton {
  public:
    explicit RemoveButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("removeLogo"));
        setToolTip(QStringLiteral("حذف لوگو"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kRemoveSide, kRemoveSide);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0xFFD32F2F));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        ElementStyle::drawGlyph(painter, QRectF(rect()).adjusted(5, 5, -5, -5), Glyphs::close, 16, Qt::white,
                                700);
    }
};
} // namespace

QColor accent() {
    return LedgerTones::of(QColor::fromRgba(kTealLight), QColor::fromRgba(kTealDark)).accent();
}

SectionCard::SectionCard(char32_t icon, const QString& title, const QString& subtitle, bool danger,
                         QWidget* parent)
    : QWidget(parent), m_danger(danger),
      m_header(new LedgerHeader(icon, title, subtitle, danger ? LedgerTones::of().danger() : accent())),
      m_body(new QVBoxLayout) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    column->addWidget(m_header);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(10);
    column->addLayout(m_body);
    ElementStyle::followTheme(this);
}

void SectionCard::paintEvent(QPaintEvent*) {
    const AppTheme& theme = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor edge = m_danger ? LedgerTones::of().danger() : LedgerTones::line(theme);
    painter.setPen(QPen(edge, m_danger ? 1.5 : 1));
    painter.setBrush(m_danger ? ElementStyle::withAlpha(LedgerTones::of().danger(), 14) : cardFill(theme));
    if (m_danger) {
        // The tint over the card's own fill.
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(cardFill(theme));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), kCardRadius, kCardRadius);
        painter.restore();
    }
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), kCardRadius, kCardRadius);
}

Choice::Choice(QList<ChoiceOption> options, const QString& selected, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_selected(selected) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    rebuild();
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { restyle(); });
}

QList<QAbstractButton*> Choice::buttons() const {
    QList<QAbstractButton*> out;
    if (!m_holder) return out;
    for (const ChoiceOption& option : m_options)
        if (auto* button = m_holder->findChild<QAbstractButton*>(QStringLiteral("choice_") + option.value))
            out << button;
    return out;
}

void Choice::setSelected(const QString& value) {
    if (m_selected == value) return;
    m_selected = value;
    restyle();
}

void Choice::setChips(bool chips) {
    if (m_built && m_chips == chips) return;
    m_chips = chips;
    rebuild();
}

void Choice::rebuild() {
    m_built = true;
    if (m_holder) {
        layout()->removeWidget(m_holder);
        m_holder->hide();
        m_holder->deleteLater();
    }
    auto* strip = new QWidget;
    QLayout* row = m_chips ? static_cast<QLayout*>(new WrapLayout(strip, 8, 8)) : new QHBoxLayout(strip);
    if (!m_chips) {
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
    }
    for (const ChoiceOption& option : m_options) {
        auto* button = new QPushButton(option.label);
        button->setObjectName(QStringLiteral("choice_") + option.value);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(38);
        connect(button, &QPushButton::clicked, this, [this, value = option.value] {
            // The shown selection is the owner's to set.
            restyle();
            Q_EMIT chosen(value);
        });
        row->addWidget(button);
    }
    if (m_chips) {
        m_holder = strip;
    } else {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setWidget(strip);
        scroll->setFixedHeight(strip->sizeHint().height() + 14);
        strip->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        m_holder = scroll;
    }
    layout()->addWidget(m_holder);
    restyle();
}

void Choice::restyle() {
    const AppTheme& theme = AppTheme::current();
    const QColor tint = accent();
    const QString line = LedgerTones::line(theme).name(QColor::HexArgb);
    const int count = int(m_options.size());
    int index = 0;
    for (QAbstractButton* button : buttons()) {
        const ChoiceOption& option = m_options[index];
        const bool on = option.value == m_selected;
        button->setChecked(on);
        QFont font = ElementStyle::font(13, on ? QFont::Bold : QFont::Normal);
        button->setFont(font);
        if (option.icon)
            button->setIcon(ElementStyle::glyphIcon(option.icon, on ? tint : theme.onSurfaceVariant(), 18));
        QString radius;
        if (m_chips) {
            radius = QStringLiteral("border-radius: 17px;");
        } else {
            // Only the bar's two ends are rounded; the first option stands at
            // the right.
            const bool first = index == 0, last = index == count - 1;
            radius = QStringLiteral("border-top-right-radius: %1px; border-bottom-right-radius: %1px;"
                                    "border-top-left-radius: %2px; border-bottom-left-radius: %2px;")
                         .arg(first ? 10 : 0)
                         .arg(last ? 10 : 0);
        }
        button->setStyleSheet(
            QStringLiteral(
                "QPushButton { padding: 6px 14px; color: %1; background: %2; border: %3px solid %4; %5 }")
                .arg(on ? tint.name() : theme.text().name(),
                     on ? ElementStyle::hexWithAlpha(tint, 40)
                        : QStringLiteral("transparent"))
                .arg(on ? 2 : 1)
                .arg(on ? tint.name() : line, radius));
        ++index;
    }
}

LogoArea::LogoArea(QWidget* parent) : QWidget(parent), m_remove(new RemoveButton(this)) {
    setObjectName(QStringLiteral("logoArea"));
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kLogoHeight);
    m_remove->hide();
    connect(m_remove, &QAbstractButton::clicked, this, &LogoArea::removeRequested);
    ElementStyle::followTheme(this);
}

void LogoArea::setLogo(const QByteArray& svg) {
    if (svg != m_svg) {
        m_drawn = QPixmap();
        m_drawnSize = QSize();
    }
    m_svg = svg;
    m_remove->setVisible(!m_svg.isEmpty());
    update();
}

void LogoArea::resizeEvent(QResizeEvent*) {
    // The top right corner in either direction.
    m_remove->move(width() - kRemoveSide - 8, 8);
}

void LogoArea::setDragging(bool dragging) {
    if (m_dragging == dragging) return;
    m_dragging = dragging;
    update();
}

void LogoArea::paintEvent(QPaintEvent*) {
    const AppTheme& theme = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = theme.primary();
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(m_dragging ? primary : LedgerTones::line(theme), m_dragging ? 2 : 1));
    painter.setBrush(
        ElementStyle::withAlpha(m_dragging ? primary : theme.onSurfaceVariant(), m_dragging ? 36 : 12));
    painter.drawRoundedRect(box, 14, 14);
    if (!m_svg.isEmpty()) {
        // Parsed and drawn once per logo, width and pixel ratio; a paint
        // (a hover, a drag over the area) draws the kept picture.
        const qreal ratio = devicePixelRatioF();
        const QSize key(int(box.width()), int(ratio * 100));
        if (m_drawnSize != key) {
            m_drawn = QPixmap();
            m_drawnSize = key;
            QSvgRenderer renderer(m_svg);
            if (renderer.isValid()) {
                ++m_logoRenders;
                QSizeF size = renderer.defaultSize();
                if (size.isEmpty()) size = QSizeF(kLogoDrawn, kLogoDrawn);
                const qreal scale = kLogoDrawn / size.height();
                const QSizeF drawn(std::max(1.0, std::min(size.width() * scale, box.width() - 24)), kLogoDrawn);
                QPixmap picture((drawn * ratio).toSize());
                picture.setDevicePixelRatio(ratio);
                picture.fill(Qt::transparent);
                QPainter onPicture(&picture);
                onPicture.setRenderHint(QPainter::Antialiasing);
                renderer.setAspectRatioMode(Qt::KeepAspectRatio);
                renderer.render(&onPicture, QRectF(QPointF(0, 0), drawn));
                onPicture.end();
                m_drawn = picture;
            }
        }
        if (!m_drawn.isNull()) {
            const QSizeF drawn = QSizeF(m_drawn.size()) / m_drawn.devicePixelRatio();
            painter.drawPixmap(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), m_drawn);
        }
        return;
    }
    const QColor ink = m_dragging ? primary : theme.onSurfaceVariant();
    ElementStyle::drawGlyph(painter, QRectF(box.center().x() - 18, box.top() + 22, 36, 36), Glyphs::upload,
                            36, ink);
    // Persian lines whatever the direction around the area, with the Latin
    // word isolated as a left-to-right run.
    painter.setLayoutDirection(Qt::RightToLeft);
    painter.setPen(theme.text());
    painter.setFont(ElementStyle::font(14, QFont::Medium));
    painter.drawText(QRectF(box.left(), box.top() + 66, box.width(), 24), Qt::AlignCenter,
                     QStringLiteral("فایل \u2066SVG\u2069 را اینجا رها کنید"));
    painter.setPen(theme.onSurfaceVariant());
    painter.setFont(ElementStyle::font(12));
    painter.drawText(QRectF(box.left(), box.top() + 92, box.width(), 22), Qt::AlignCenter,
                     QStringLiteral("یا برای انتخاب کلیک کنید"));
}

void LogoArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT pickRequested();
}

void LogoArea::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    setDragging(true);
}

void LogoArea::dragLeaveEvent(QDragLeaveEvent*) {
    setDragging(false);
}

void LogoArea::dropEvent(QDropEvent* event) {
    setDragging(false);
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    Q_EMIT filesDropped(paths);
}

} // namespace SettingsUi

#include "moc_SettingsParts.cpp"
