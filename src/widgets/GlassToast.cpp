#include "widgets/GlassToast.h"

#include "platform/DevLog.h"
#include "widgets/AppFonts.h"
#include "widgets/IsolatedRuns.h"
#include "widgets/Glyphs.h"

#include <QApplication>
#include <QEasingCurve>
#include <QLinearGradient>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace {

// Placement in the window.
constexpr int kSideGap = 16;
constexpr int kTopGap = 12;
constexpr int kSafeTop = 0; // desktop windows have no top inset
constexpr int kMaxWidth = 420;
// Room around the card for its shadow; the card's own top is kTopGap.
constexpr int kPad = 48;
constexpr int kBottomPad = 12 + kPad;

// The card.
constexpr qreal kToastRadius = 26;
constexpr qreal kPadStart = 14, kPadTop = 14, kPadEnd = 14, kPadBottom = 12;
constexpr qreal kDisc = 40;
constexpr qreal kDiscGap = 12;
constexpr qreal kCaptionGap = 2;
constexpr qreal kBarHeight = 3;
constexpr qreal kLift = 90;
constexpr qreal kMinScale = 0.94;

// Blurs: the backdrop's sigma, and box shadows' blur radii as sigmas.
constexpr qreal kBackdropSigma = 22;
constexpr qreal blurRadiusToSigma(qreal radius) {
    return radius * 0.57735 + 0.5;
}
constexpr qreal kCardShadowSigma = blurRadiusToSigma(30);
constexpr qreal kCardShadowDrop = 12;
constexpr qreal kDiscShadowSigma = blurRadiusToSigma(12);
constexpr qreal kDiscShadowDrop = 4;

// The program's text font by its stored name.
const char* const kTextFontName = "IRANSansXLightFaNum";

QPointer<GlassToast>& currentEntry() {
    static QPointer<GlassToast> entry;
    return entry;
}

QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

const QEasingCurve& easeOut() {
    static const QEasingCurve curve = cubic(0.0, 0.0, 0.58, 1.0);
    return curve;
}
const QEasingCurve& easeOutBack() {
    static const QEasingCurve curve = cubic(0.175, 0.885, 0.32, 1.275);
    return curve;
}
const QEasingCurve& easeInCubic() {
    static const QEasingCurve curve = cubic(0.55, 0.055, 0.675, 0.19);
    return curve;
}

QColor withAlpha(QColor colour, qreal opacity) {
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// Widths of three box blurs whose succession approximates a Gaussian.
std::array<int, 3> boxRadii(qreal sigma) {
    const int n = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double mIdeal =
        (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i)
        radii[i] = ((i < m ? lower : upper) - 1) / 2;
    return radii;
}

// One box pass along a line of `count` pixels `stride` apart, edges clamped.
void boxLine(QRgb* line, int count, qsizetype stride, int radius, std::vector<QRgb>& scratch) {
    if (radius <= 0 || count <= 1) return;
    scratch.resize(count);
    for (int i = 0; i < count; ++i)
        scratch[i] = line[i * stride];
    const int window = 2 * radius + 1;
    std::array<int, 4> sum{};
    auto add = [&](QRgb p, int sign) {
        sum[0] += sign * qAlpha(p);
        sum[1] += sign * qRed(p);
        sum[2] += sign * qGreen(p);
        sum[3] += sign * qBlue(p);
    };
    auto at = [&](int i) { return scratch[std::clamp(i, 0, count - 1)]; };
    for (int i = -radius; i <= radius; ++i)
        add(at(i), 1);
    for (int i = 0; i < count; ++i) {
        line[i * stride] = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
        add(at(i - radius), -1);
        add(at(i + radius + 1), 1);
    }
}

// A Gaussian blur: shrunk, three box passes each way, grown back.
QImage gaussianBlur(const QImage& source, qreal sigma) {
    if (source.isNull() || sigma <= 0) return source;
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize full = image.size();
    const int factor = std::max(1, int(sigma / 3.0));
    if (factor > 1)
        image = image.scaled(std::max(1, full.width() / factor), std::max(1, full.height() / factor),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    std::vector<QRgb> scratch;
    for (int radius : boxRadii(sigma / factor)) {
        for (int y = 0; y < image.height(); ++y)
            boxLine(bits + y * stride, image.width(), 1, radius, scratch);
        for (int x = 0; x < image.width(); ++x)
            boxLine(bits + x, image.height(), stride, radius, scratch);
    }
    if (factor > 1) image = image.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// A blurred copy of a filled shape, with room around it for the blur.
QImage shapeShadow(const QPainterPath& shape, const QColor& colour, qreal sigma, int* margin) {
    *margin = int(std::ceil(3 * sigma));
    const QRectF bounds = shape.boundingRect();
    QImage image(bounds.size().toSize() + QSize(2 * *margin, 2 * *margin),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(*margin - bounds.x(), *margin - bounds.y());
    painter.fillPath(shape, colour);
    painter.end();
    return gaussianBlur(image, sigma);
}

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Lays a paragraph out in `width`; with maxLines > 0 the last kept line is cut
// with an ellipsis when the text needs more. Returns the height.
qreal layOut(QTextLayout& layout, const QString& text, const QFont& font, Qt::LayoutDirection direction,
             qreal width, int maxLines) {
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment((direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);

    auto run = [&](const QString& shown) {
        layout.clearLayout();
        layout.setText(shown);
        layout.setFont(font);
        layout.setFormats(IsolatedRuns::latinDigitFormats(shown));
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    };

    qreal height = run(text);
    if (maxLines > 0 && layout.lineCount() > maxLines) {
        const QTextLine last = layout.lineAt(maxLines - 1);
        const QString kept = text.left(last.textStart());
        const QString rest = text.mid(last.textStart()).simplified();
        const QString cut = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
        height = run(kept + cut);
        // The cut line fits by construction; drop anything a changed break left over.
        while (layout.lineCount() > maxLines) {
            const QString shorter = layout.text().left(layout.lineAt(maxLines).textStart());
            height = run(shorter.left(shorter.size() - 1).trimmed() + QChar(0x2026));
        }
    }
    return height;
}

} // namespace

// ----------------------------------------------------------------------------
// The shared facts of the kinds.

char32_t GlassToast::kindIcon(GlassToastKind kind) {
    switch (kind) {
    case GlassToastKind::success:
        return Glyphs::check;
    case GlassToastKind::info:
        return Glyphs::info;
    case GlassToastKind::warning:
        return Glyphs::priorityHigh;
    case GlassToastKind::error:
        return Glyphs::close;
    }
    return Glyphs::info;
}

GlassToastColors GlassToast::kindColors(GlassToastKind kind) {
    auto pair = [](QRgb first, QRgb second) {
        return GlassToastColors{QColor::fromRgba(first), QColor::fromRgba(second)};
    };
    switch (kind) {
    case GlassToastKind::success:
        return pair(0xFF009688, 0xFF0F87A5);
    case GlassToastKind::info:
        return pair(0xFF0F87A5, 0xFF2A416A);
    case GlassToastKind::warning:
        return pair(0xFFE9A23B, 0xFFCA7558);
    case GlassToastKind::error:
        return pair(0xFFE5484D, 0xFFB4232A);
    }
    return pair(0xFF0F87A5, 0xFF2A416A);
}

Qt::LayoutDirection GlassToast::directionOf(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return Qt::RightToLeft;
    return Qt::LeftToRight;
}

QFont GlassToast::toastFont(int weight, qreal pixelSize, const QWidget* onScreen) {
    QFont font = AppFonts::fontFor(QString::fromLatin1(kTextFontName));
    font.setWeight(QFont::Weight(weight));
    // Sizes are logical pixels; a QFont takes fractional sizes only in points.
    const int dpi = onScreen ? onScreen->logicalDpiY() : 96;
    font.setPointSizeF(pixelSize * 72.0 / (dpi > 0 ? dpi : 96));
    return font;
}

GlassToast* GlassToast::current() {
    return currentEntry().data();
}

// ----------------------------------------------------------------------------
// Showing.

void GlassToast::showGlassToast(const QString& text, const Options& options) {
    QWidget* overlay = options.context ? options.context->window() : nullptr;
    if (!options.context) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(top) && top->isVisible()) {
                overlay = top;
                break;
            }
    }
    if (!overlay) {
        DevLog::write(QStringLiteral("GlassToast: no overlay found; give showGlassToast a context widget."));
        return;
    }

    if (GlassToast* old = currentEntry()) {
        currentEntry() = nullptr;
        old->removeNow();
    }

    auto* card = new GlassToast(overlay, text, options.caption, kindColors(options.kind),
                                options.icon.value_or(kindIcon(options.kind)),
                                std::max(Duration{0}, options.duration.value_or(defaultDuration)));
    // An older card's late end never removes a newer one.
    card->m_onDismissed = [card] {
        if (currentEntry() != card) return;
        currentEntry() = nullptr;
        card->removeNow();
    };
    currentEntry() = card;

    card->relayout();
    card->grabBackdrop(); // before it shows, so the card is not in its own backdrop
    card->show();
    card->raise();
    card->m_hitArea->show();
    card->m_hitArea->raise();
    card->m_enter->start();
    card->m_life->start();
}

GlassToast::GlassToast(QWidget* overlay, const QString& text, const QString& caption, GlassToastColors colors,
                       char32_t icon, Duration duration)
    : QWidget(overlay), m_message(text), m_caption(caption), m_colors(colors), m_icon(icon),
      m_duration(duration), m_enter(new QVariantAnimation(this)), m_life(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("GlassToast"));
    // The overlay's own direction: the caption and the bar follow it; the
    // message chooses its own.
    setLayoutDirection(Qt::LeftToRight);
    setAttribute(Qt::WA_TransparentForMouseEvents); // the shadow's margin lets clicks through
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);

    m_hitArea = new QWidget(overlay);
    m_hitArea->setObjectName(QStringLiteral("GlassToastCard"));
    m_hitArea->setFocusPolicy(Qt::NoFocus);
    m_hitArea->installEventFilter(this);
    overlay->installEventFilter(this);

    m_enter->setStartValue(0.0);
    m_enter->setEndValue(1.0);
    m_enter->setDuration(int(enterDuration.count()));
    connect(m_enter, &QVariantAnimation::valueChanged, this, [this] { onEnterTick(); });
    connect(m_enter, &QAbstractAnimation::finished, this, [this] {
        if (m_dismissing && m_onDismissed) m_onDismissed();
    });

    m_life->setStartValue(0.0);
    m_life->setEndValue(1.0);
    m_life->setDuration(int(std::min<Duration::rep>(m_duration.count(), INT_MAX)));
    connect(m_life, &QVariantAnimation::valueChanged, this, [this] { onLifeTick(); });
    connect(m_life, &QAbstractAnimation::finished, this, [this] { dismiss(); });
}

GlassToast::~GlassToast() {
    delete m_hitArea.data();
}

void GlassToast::removeNow() {
    m_enter->stop();
    m_life->stop();
    m_dismissing = true;
    m_onDismissed = nullptr;
    hide();
    if (m_hitArea) {
        m_hitArea->hide();
        m_hitArea->deleteLater();
    }
    deleteLater();
}

void GlassToast::dismiss() {
    if (m_dismissing) return; // begun already, or removed
    m_dismissing = true;
    m_life->stop();
    // Back from wherever the entrance is, at the exit's pace.
    const double from = enterValue();
    m_enter->stop();
    m_enter->setDuration(int(exitDuration.count()));
    m_enter->setDirection(QAbstractAnimation::Backward);
    m_enter->start();
    m_enter->setCurrentTime(int(std::lround(from * double(exitDuration.count()))));
}

// ----------------------------------------------------------------------------
// Motion.

double GlassToast::enterValue() const {
    const QVariant value = m_enter->currentValue();
    return value.isValid() ? value.toDouble() : 0.0;
}

double GlassToast::opacityNow() const {
    return easeOut().valueForProgress(std::min(1.0, enterValue() / 0.5));
}

double GlassToast::liftNow() const {
    const double v = enterValue();
    const bool back = m_enter->direction() == QAbstractAnimation::Backward;
    return 1.0 - (back ? easeInCubic() : easeOutBack()).valueForProgress(v);
}

QTransform GlassToast::cardTransform() const {
    const double lift = liftNow();
    const QPointF centre = cardLocalRect().center();
    const double scale = kMinScale + (1.0 - kMinScale) * (1.0 - lift);
    QTransform transform;
    transform.translate(centre.x(), centre.y() - kLift * lift);
    transform.scale(scale, scale);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

void GlassToast::onEnterTick() {
    followCard();
    update();
}

void GlassToast::onLifeTick() {
    // While the card stands still only the bar changes: repaint just its strip.
    if (m_enter->state() != QAbstractAnimation::Running && !m_dismissing) {
        const QRectF card = cardLocalRect();
        update(QRectF(card.left(), card.bottom() - kBarHeight, card.width(), kBarHeight).toAlignedRect());
    }
}

void GlassToast::followCard() {
    if (!m_hitArea) return;
    const QRect onWidget = cardTransform().mapRect(cardLocalRect()).toAlignedRect();
    m_hitArea->setGeometry(onWidget.translated(pos()));
}

// ----------------------------------------------------------------------------
// Layout.

QRect GlassToast::cardRect() const {
    const QRectF card = cardLocalRect();
    return QRectF(card.topLeft() + pos(), card.size()).toAlignedRect();
}

QRectF GlassToast::cardLocalRect() const {
    return QRectF(kPad, kSafeTop + kTopGap, width() - 2 * kPad, height() - kSafeTop - kTopGap - kBottomPad);
}

void GlassToast::relayout() {
    QWidget* overlay = parentWidget();
    if (!overlay) return;
    const int cardWidth = std::max(1, std::min(kMaxWidth, overlay->width() - 2 * kSideGap));
    const int cardX = (overlay->width() - cardWidth) / 2;

    // A row of the disc, a gap and the texts, in the overlay's direction.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool hasCaption = !m_caption.isEmpty();
    const qreal textWidth = std::max<qreal>(1, cardWidth - kPadStart - kPadEnd - kDisc - kDiscGap);
    const qreal captionHeight = hasCaption ? layOut(m_captionText, m_caption, toastFont(600, 12, this),
                                                    layoutDirection(), textWidth, 0)
                                           : 0;
    const qreal messageHeight = layOut(m_messageText, m_message, toastFont(700, 15.5, this),
                                       directionOf(m_message), textWidth, GlassToast::maxLines);
    const qreal gap = hasCaption ? kCaptionGap : 0;
    const qreal textsHeight = captionHeight + gap + messageHeight;
    const qreal row = std::max(kDisc, textsHeight);
    const qreal textsTop = kPadTop + (row - textsHeight) / 2;
    const qreal textX = rtl ? kPadEnd : kPadStart + kDisc + kDiscGap;
    m_discBox =
        QRectF(rtl ? cardWidth - kPadStart - kDisc : kPadStart, kPadTop + (row - kDisc) / 2, kDisc, kDisc);
    m_captionBox = hasCaption ? QRectF(textX, textsTop, textWidth, captionHeight) : QRectF();
    m_messageBox = QRectF(textX, textsTop + captionHeight + gap, textWidth, messageHeight);
    const int cardHeight = int(std::ceil(kPadTop + row + kPadBottom + kBarHeight));
    setGeometry(cardX - kPad, 0, cardWidth + 2 * kPad, kSafeTop + kTopGap + cardHeight + kBottomPad);

    const QRectF card = cardLocalRect();
    const QColor shadow(0, 0, 0, isDark() ? int(0.35 * 255 + 0.5) : int(0.10 * 255 + 0.5));
    int margin = 0;
    m_shadow =
        shapeShadow(roundedRect(QRectF(QPointF(), card.size()), kToastRadius), shadow, kCardShadowSigma, &margin);
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, kDisc, kDisc));
    m_discShadow = shapeShadow(disc, withAlpha(m_colors.first, 0.45), kDiscShadowSigma, &margin);
    followCard();
    update();
}

void GlassToast::grabBackdrop() {
    QWidget* overlay = parentWidget();
    if (!overlay) return;
    const QRect area = geometry() & overlay->rect();
    if (area.isEmpty()) {
        m_backdrop = {};
        return;
    }
    m_grabbing = true;
    const QImage behind = overlay->grab(area).toImage();
    m_grabbing = false;
    QImage blurred = gaussianBlur(behind, kBackdropSigma * behind.devicePixelRatio());
    blurred.setDevicePixelRatio(behind.devicePixelRatio());
    // Stored in this widget's coordinates: offset by where the area starts.
    m_backdrop = QImage(size() * behind.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    m_backdrop.setDevicePixelRatio(behind.devicePixelRatio());
    m_backdrop.fill(Qt::transparent);
    QPainter painter(&m_backdrop);
    painter.drawImage(QPointF(area.topLeft() - pos()), blurred);
}

bool GlassToast::isDark() const {
    return palette().color(QPalette::Window).lightnessF() < 0.5;
}

void GlassToast::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) relayout();
    QWidget::changeEvent(event);
}

QRectF GlassToast::messageRect() const {
    return m_messageBox.translated(cardLocalRect().topLeft());
}

QRectF GlassToast::captionRect() const {
    return m_captionBox.isNull() ? QRectF() : m_captionBox.translated(cardLocalRect().topLeft());
}

QRectF GlassToast::iconDiscRect() const {
    return m_discBox.translated(cardLocalRect().topLeft());
}

QRectF GlassToast::timeBarRect() const {
    const QRectF card = cardLocalRect();
    const QVariant life = m_life->currentValue();
    const double left = 1.0 - (life.isValid() ? life.toDouble() : 0.0);
    const qreal w = card.width() * left;
    const qreal x = layoutDirection() == Qt::RightToLeft ? card.right() - w : card.left();
    return QRectF(x, card.bottom() - kBarHeight, w, kBarHeight);
}

QStringList GlassToast::messageLines() const {
    QStringList lines;
    for (int i = 0; i < m_messageText.lineCount(); ++i) {
        const QTextLine line = m_messageText.lineAt(i);
        lines << m_messageText.text().mid(line.textStart(), line.textLength());
    }
    return lines;
}

// ----------------------------------------------------------------------------
// Painting.

void GlassToast::paintEvent(QPaintEvent*) {
    if (m_grabbing) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacityNow());
    paintCard(painter);
}

void GlassToast::paintCard(QPainter& painter) const {
    const bool dark = isDark();
    const QRectF card = cardLocalRect();
    const QTransform transform = cardTransform();
    const QPainterPath panel = roundedRect(card, kToastRadius);

    painter.setTransform(transform);
    if (!m_shadow.isNull()) {
        const qreal margin = std::ceil(3 * kCardShadowSigma);
        painter.drawImage(card.topLeft() + QPointF(-margin, kCardShadowDrop - margin), m_shadow);
    }

    // Frosted panel: the blurred window stays in place while the card moves over it.
    if (!m_backdrop.isNull()) {
        painter.save();
        painter.resetTransform();
        painter.setClipPath(transform.map(panel));
        painter.drawImage(QPointF(0, 0), m_backdrop);
        painter.restore();
    }
    painter.setClipPath(panel);
    painter.fillPath(panel,
                     dark ? withAlpha(QColor::fromRgba(0xFF1C2325), 0.78) : withAlpha(Qt::white, 0.82));

    // Icon disc.
    const QRectF disc = m_discBox.translated(card.topLeft());
    if (!m_discShadow.isNull()) {
        const qreal margin = std::ceil(3 * kDiscShadowSigma);
        painter.drawImage(disc.topLeft() + QPointF(-margin, kDiscShadowDrop - margin), m_discShadow);
    }
    QLinearGradient discFill(disc.topLeft(), disc.bottomRight());
    discFill.setColorAt(0, m_colors.first);
    discFill.setColorAt(1, m_colors.second);
    painter.setPen(Qt::NoPen);
    painter.setBrush(discFill);
    painter.drawEllipse(disc);
    QFont iconFont(AppFonts::icons());
    iconFont.setPixelSize(22);
    painter.setFont(iconFont);
    painter.setPen(Qt::white);
    painter.drawText(disc, Qt::AlignCenter, QString::fromUcs4(&m_icon, 1));

    // Texts.
    const QColor text = dark ? QColor(Qt::white) : QColor::fromRgba(0xFF1B2426);
    if (!m_caption.isEmpty()) {
        painter.setPen(withAlpha(text, 0.60));
        m_captionText.draw(&painter, m_captionBox.topLeft() + card.topLeft());
    }
    painter.setPen(text);
    m_messageText.draw(&painter, m_messageBox.topLeft() + card.topLeft());

    paintTimeBar(painter);

    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(dark ? withAlpha(Qt::white, 0.08) : withAlpha(Qt::black, 0.08), 1));
    painter.drawPath(roundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kToastRadius - 0.5));
}

void GlassToast::paintTimeBar(QPainter& painter) const {
    const QRectF bar = timeBarRect();
    if (bar.width() <= 0) return;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QLinearGradient fill(rtl ? bar.topRight() : bar.topLeft(), rtl ? bar.topLeft() : bar.topRight());
    fill.setColorAt(0, withAlpha(m_colors.first, 0.20));
    fill.setColorAt(1, m_colors.second);
    painter.fillRect(bar, fill);
}

// ----------------------------------------------------------------------------
// The pointer: a tap, or an upward fling.

bool GlassToast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            relayout();
            // The window's children settle after its own resize; look behind then.
            QTimer::singleShot(0, this, [this] {
                grabBackdrop();
                update();
            });
        }
        return false;
    }
    if (watched == m_hitArea) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            handlePointer(event);
            return true;
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
        }
    }
    return false;
}

void GlassToast::handlePointer(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF at = mouse->globalPosition();
    const qint64 ms = qint64(mouse->timestamp());
    const int slop = QApplication::startDragDistance();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) return;
        m_pressed = true;
        m_dragging = false;
        m_pressAt = at;
        m_samples = {{ms, at.y()}};
        return;
    case QEvent::MouseMove:
        if (!m_pressed) return;
        m_samples.append({ms, at.y()});
        if (std::abs(at.y() - m_pressAt.y()) > slop) m_dragging = true;
        return;
    case QEvent::MouseButtonRelease: {
        if (!m_pressed || mouse->button() != Qt::LeftButton) return;
        m_pressed = false;
        const bool moved = (at - m_pressAt).manhattanLength() > slop;
        if (m_dragging) {
            // Pointer resting before the release: no fling.
            const bool resting = m_samples.isEmpty() || ms - m_samples.last().ms > 40;
            if (!resting && releaseSpeed() < -flingSpeed) dismiss();
        } else if (!moved) {
            dismiss();
        }
        m_samples.clear();
        return;
    }
    default:
        return;
    }
}

// Vertical speed in pixels per second at the end of the drag: a least-squares
// line through the samples of the last 100 ms, up to a pause of over 40 ms.
double GlassToast::releaseSpeed() const {
    if (m_samples.size() < 2) return 0;
    const Sample newest = m_samples.last();
    QList<Sample> used{newest};
    qint64 previousAge = 0;
    for (qsizetype i = m_samples.size() - 2; i >= 0; --i) {
        const qint64 age = newest.ms - m_samples[i].ms;
        if (age > 100 || std::abs(age - previousAge) > 40) break;
        used.append(m_samples[i]);
        previousAge = age;
    }
    if (used.size() < 2) return 0;
    double st = 0, sy = 0, stt = 0, sty = 0;
    const double n = double(used.size());
    for (const Sample& s : used) {
        const double t = double(s.ms - newest.ms) / 1000.0;
        st += t;
        sy += s.y;
        stt += t * t;
        sty += t * s.y;
    }
    const double denominator = n * stt - st * st;
    if (denominator <= 0) return 0;
    return (n * sty - st * sy) / denominator;
}

#include "moc_GlassToast.cpp"
