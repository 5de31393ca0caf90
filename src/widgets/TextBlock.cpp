#include "widgets/TextBlock.h"

#include "widgets/ThemeRules.h"

#include "widgets/ElementStyle.h"
#include "widgets/IsolatedRuns.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLine>
#include <cmath>

TextBlock::TextBlock(const QString& text, QWidget* parent) : QWidget(parent), m_font(ElementStyle::font(14)) {
    setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ElementStyle::followTheme(this);
}

void TextBlock::setText(const QString& text) {
    // A text layout breaks lines only at the Unicode line separator.
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (shown == m_text) return;
    m_text = shown;
    updateGeometry();
    update();
}

void TextBlock::setTextFont(const QFont& font) {
    m_font = font;
    updateGeometry();
    update();
}

void TextBlock::setColor(const QColor& colour) {
    m_colour = colour;
    update();
}

void TextBlock::setPaint(Paint paint) {
    m_paint = std::move(paint);
    update();
}

void TextBlock::setLineHeight(qreal factor) {
    m_lineHeight = factor;
    updateGeometry();
    update();
}

void TextBlock::setMaxLines(int lines) {
    m_maxLines = lines;
    updateGeometry();
    update();
}

void TextBlock::setHorizontalAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QTextOption TextBlock::option() const {
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A text layout reads left and right as they are: leading and trailing
    // are turned into the sides of this direction.
    option.setAlignment(QStyle::visualAlignment(layoutDirection(), m_alignment) | Qt::AlignAbsolute);
    return option;
}

qreal TextBlock::lineAdvance() const {
    if (m_lineHeight <= 0) return QFontMetricsF(m_font).height();
    const qreal pixelSize =
        m_font.pixelSize() > 0 ? m_font.pixelSize() : m_font.pointSizeF() * logicalDpiY() / 72.0;
    return m_lineHeight * pixelSize;
}

TextBlock::Laid TextBlock::layOut(qreal width, QTextLayout* out) const {
    QTextLayout local;
    QTextLayout& layout = out ? *out : local;
    const qreal advance = lineAdvance();
    const QTextOption textOption = option();
    auto run = [&](const QString& shown) {
        layout.clearLayout();
        layout.setText(shown);
        layout.setFont(m_font);
        layout.setFormats(IsolatedRuns::latinDigitFormats(shown));
        layout.setTextOption(textOption);
        layout.beginLayout();
        int index = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            const qreal step = m_lineHeight > 0 ? advance : line.height();
            // Extra line height is shared above and below the line.
            line.setPosition(QPointF(0, index * step + (step - line.height()) / 2));
            ++index;
        }
        layout.endLayout();
    };

    run(m_text);
    if (m_maxLines > 0 && layout.lineCount() > m_maxLines) {
        const int cut = layout.lineAt(m_maxLines - 1).textStart();
        const QString rest = m_text.mid(cut).simplified();
        const QString last = QFontMetricsF(m_font).elidedText(rest, Qt::ElideRight, width);
        run(m_text.left(cut) + last);
        // The ellipsis may still not fit a narrow width; never show more lines.
        while (layout.lineCount() > m_maxLines) {
            const QString shown = layout.text();
            run(shown.left(shown.size() - 2) + QChar(0x2026));
            if (shown.size() <= 2) break;
        }
    }

    Laid laid;
    qreal y = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        laid.lines << layout.text().mid(line.textStart(), line.textLength()).trimmed();
        y += m_lineHeight > 0 ? advance : line.height();
    }
    laid.height = y;
    return laid;
}

QStringList TextBlock::lines(int width) const {
    return layOut(width, nullptr).lines;
}

qreal TextBlock::naturalWidth() const {
    const QFontMetricsF metrics(m_font);
    qreal widest = 0;
    for (const QString& paragraph : m_text.split(QChar::LineSeparator))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    return widest;
}

int TextBlock::heightForWidth(int width) const {
    if (m_text.isEmpty()) return 0;
    return int(std::ceil(layOut(std::max(width, 1), nullptr).height));
}

QSize TextBlock::sizeHint() const {
    const int width = int(std::ceil(naturalWidth())) + 1;
    return {width, heightForWidth(width)};
}

QSize TextBlock::minimumSizeHint() const {
    const QFontMetricsF metrics(m_font);
    const int width = std::min(int(std::ceil(naturalWidth())) + 1, int(std::ceil(metrics.height() * 3)));
    const int oneLine =
        m_text.isEmpty() ? 0 : int(std::ceil(m_lineHeight > 0 ? lineAdvance() : metrics.height()));
    return {width, oneLine};
}

void TextBlock::paintEvent(QPaintEvent*) {
    if (m_text.isEmpty()) return;
    QTextLayout layout;
    layOut(width(), &layout);
    QRectF bounds;
    for (int i = 0; i < layout.lineCount(); ++i)
        bounds |= layout.lineAt(i).naturalTextRect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QBrush brush = m_paint ? m_paint(bounds) : QBrush(m_colour.isValid() ? m_colour : palette().color(foregroundRole()));
    if (brush.style() == Qt::SolidPattern) brush.setColor(Database::textInk(brush.color()));
    painter.setPen(QPen(brush, 0));
    layout.draw(&painter, QPointF(0, 0));
}

void TextBlock::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

#include "moc_TextBlock.cpp"
