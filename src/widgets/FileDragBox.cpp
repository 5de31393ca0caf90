#include "widgets/FileDragBox.h"

#include "platform/FileSystem.h"
#include "platform/PlatformError.h"
#include "widgets/ElementStyle.h"
#include "widgets/IconBox.h"
#include "widgets/TextBlock.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDrag>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVariantAnimation>

namespace {
constexpr int kRestTint = 18, kHoverTint = 38;
constexpr int kRestBorder = 120, kHoverBorder = 220;
constexpr qreal kBorderWidth = 1.5;
constexpr qreal kDropRadius = 12;
constexpr int kDropPadX = 12;
constexpr int kFullPadY = 16;
constexpr int kDensePadY = kFullPadY / 2;
constexpr int kHandleAlpha = 160;
} // namespace

// ----------------------------------------------------------------------------
// The dragged item.

FileDragData::FileDragData(const QString& path, const QString& suggestedName,
                           const std::optional<FileFormat>& format)
    : m_path(path), m_suggestedName(suggestedName), m_format(format) {
    setUrls({QUrl::fromLocalFile(path)});
}

QStringList FileDragData::formats() const {
    QStringList list = QMimeData::formats();
    if (m_format && !m_format->mimeType.isEmpty() && !list.contains(m_format->mimeType))
        list << m_format->mimeType;
    return list;
}

bool FileDragData::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

QVariant FileDragData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!m_format || mimeType != m_format->mimeType) return QMimeData::retrieveData(mimeType, type);
    // Read now, when the receiving program asks, never before.
    try {
        return FileSystem::current().readAll(m_path).value_or(QByteArray());
    } catch (const PlatformError&) {
        return QByteArray();
    }
}

// ----------------------------------------------------------------------------
// The box.

FileDragBox::FileDragBox(const QString& path, const QString& fileName, const QColor& colour, char32_t icon,
                         const Options& options, QWidget* parent)
    : QWidget(parent), m_path(path), m_fileName(fileName), m_colour(colour), m_format(options.format),
      m_dense(options.dense), m_hover(new QVariantAnimation(this)) {
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ClosedHandCursor);
    m_hover->setDuration(kHoverMs);
    m_hover->setStartValue(0.0);
    m_hover->setEndValue(1.0);
    connect(m_hover, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    auto text = [this](const QString& shown, qreal size, std::optional<int> weight, const QColor& ink,
                       int lines) {
        auto* block = new TextBlock(shown);
        block->setTextFont(ElementStyle::font(size, weight));
        block->setColor(ink);
        block->setMaxLines(lines);
        m_texts << block;
        return block;
    };

    if (!m_dense) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(kDropPadX, kFullPadY, kDropPadX, kFullPadY);
        column->setSpacing(6);
        column->addWidget(
            new IconBox(icon, colour,
                        {.box = 44, .glyphSize = 44, .tintAlpha = 0, .radius = 0, .weight = 400}),
            0, Qt::AlignHCenter);
        TextBlock* hint =
            text(options.hint.isEmpty() ? defaultHint() : options.hint, 12.5, QFont::DemiBold, colour, 0);
        hint->setHorizontalAlignment(Qt::AlignHCenter);
        column->addWidget(hint);
        TextBlock* name = text(options.shownName.isEmpty() ? ElementStyle::isolatedLtr(fileName) : options.shownName,
                               10.5, std::nullopt, QColor::fromRgba(kFileNameGrey), 2);
        name->setHorizontalAlignment(Qt::AlignHCenter);
        column->addWidget(name);
        if (options.extra) options.extra->deleteLater(); // the full form has no room for it
        return;
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kDropPadX, kDensePadY, kDropPadX, kDensePadY);
    row->setSpacing(10);
    row->addWidget(
        new IconBox(icon, colour, {.box = 26, .glyphSize = 26, .tintAlpha = 0, .radius = 0, .weight = 400}),
        0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    // A file's own name stays as it is on disk: left to right, Latin digits.
    const QString name = options.shownName.isEmpty() ? ElementStyle::isolatedLtr(fileName) : options.shownName;
    column->addWidget(text(options.hint.isEmpty() ? name : options.hint, 12, QFont::DemiBold, colour, 1));
    if (options.extra) column->addWidget(options.extra);
    row->addLayout(column, 1);
    row->addWidget(new IconBox(kHandleGlyph, ElementStyle::withAlpha(colour, kHandleAlpha),
                               {.box = 20, .glyphSize = 20, .tintAlpha = 0, .radius = 0, .weight = 400}),
                   0, Qt::AlignVCenter);
}

QStringList FileDragBox::shownTexts() const {
    QStringList shown;
    for (const TextBlock* block : m_texts)
        shown << block->lines(block->width()).join(QLatin1Char(' '));
    return shown;
}

qreal FileDragBox::hoverLevel() const {
    if (m_hover->state() == QAbstractAnimation::Running) return m_hover->currentValue().toDouble();
    return m_hovered ? 1.0 : 0.0;
}

int FileDragBox::tintAlpha() const {
    return kRestTint + int(std::lround((kHoverTint - kRestTint) * hoverLevel()));
}

int FileDragBox::borderAlpha() const {
    return kRestBorder + int(std::lround((kHoverBorder - kRestBorder) * hoverLevel()));
}

void FileDragBox::setHovered(bool hovered) {
    if (hovered == m_hovered) return;
    const qreal from = hoverLevel();
    m_hovered = hovered;
    m_hover->stop();
    m_hover->setStartValue(from);
    m_hover->setEndValue(hovered ? 1.0 : 0.0);
    m_hover->setDuration(int(std::lround(kHoverMs * std::abs((hovered ? 1.0 : 0.0) - from))));
    m_hover->start();
    update();
}

void FileDragBox::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void FileDragBox::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

QDrag* FileDragBox::createDrag() {
    bool exists = false;
    try {
        exists = FileSystem::current().exists(m_path);
    } catch (const PlatformError&) {
        exists = false;
    }
    if (!exists) return nullptr;
    auto* drag = new QDrag(this);
    drag->setMimeData(new FileDragData(m_path, m_fileName, m_format));
    const QPixmap look = grab();
    if (!look.isNull())
        drag->setPixmap(look.scaledToWidth(std::min(look.width(), 220), Qt::SmoothTransformation));
    return drag;
}

void FileDragBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_pressedAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void FileDragBox::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressedAt || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressedAt.reset();
    if (QDrag* drag = createDrag()) {
        drag->exec(Qt::CopyAction, Qt::CopyAction);
        drag->deleteLater();
    }
}

void FileDragBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = kBorderWidth / 2;
    painter.setPen(QPen(ElementStyle::withAlpha(m_colour, borderAlpha()), kBorderWidth));
    painter.setBrush(ElementStyle::withAlpha(m_colour, tintAlpha()));
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kDropRadius, kDropRadius);
}

#include "moc_FileDragBox.cpp"
