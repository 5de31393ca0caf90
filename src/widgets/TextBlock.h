// A paragraph of text laid out by the element's own direction (right to left
// on every page): wrapped to the width it is given, with an optional line
// height as a multiple of the font size, and an optional line limit whose last
// line is cut with an ellipsis. Its colour is read when it paints, so that a
// theme switch shows at once.
#pragma once

#include <QBrush>
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <functional>

class TextBlock final : public QWidget {
    Q_OBJECT
public:
    using Paint = std::function<QBrush(const QRectF& textRect)>;

    explicit TextBlock(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setTextFont(const QFont& font);
    // A fixed colour; without one (or a paint) the palette's text colour.
    void setColor(const QColor& colour);
    // A colour, gradient or other brush chosen at paint time over the text's
    // bounds; it wins over setColor.
    void setPaint(Paint paint);
    // Line height as a multiple of the font's pixel size; 0 keeps the font's own.
    void setLineHeight(qreal factor);
    // At most this many lines, the last cut with an ellipsis; 0 means no limit.
    void setMaxLines(int lines);
    // Qt::AlignLeading (the start), Qt::AlignHCenter or Qt::AlignTrailing.
    void setHorizontalAlignment(Qt::Alignment alignment);

    // The lines shown at this width, as cut.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Laid {
        QStringList lines;
        qreal height = 0;
    };
    // Lays the text out at `width`; fills `layout` when given.
    Laid layOut(qreal width, QTextLayout* layout) const;
    qreal lineAdvance() const;
    QTextOption option() const;
    qreal naturalWidth() const;

    QString m_text;
    QFont m_font;
    QColor m_colour;
    Paint m_paint;
    qreal m_lineHeight = 0;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeading;
};
