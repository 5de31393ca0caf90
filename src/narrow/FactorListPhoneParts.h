// The pieces the narrow invoice list's files share: its glyphs, colours
// and sizes, the muted and line tones, and the small painted widgets (fitted
// text, glyph marks, dots, round and glyph buttons).
#pragma once

#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "invoice/MoneyUnits.h"
#include "narrow/PhoneElements.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/WrapLayout.h"
#include "widgets/ViewerAllowed.h"

#include <QAbstractListModel>
#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Glyphs of the rounded symbols font drawn only here.
constexpr char32_t kListGlyph = 0xE0EE;      // list, mirrored in right-to-left text
constexpr char32_t kNewGlyph = 0xE146;       // add_box
constexpr char32_t kSavedGlyph = 0xEF6E;     // receipt_long, mirrored in right-to-left text
constexpr char32_t kSearchOffGlyph = 0xEA76; // search_off

constexpr QRgb kNewButton = 0xFFCA7558;
constexpr QRgb kLockOrange = 0xFFFB8C00;
constexpr QRgb kPinkAccent = 0xFFFF4081;
constexpr int kBarHeight = 50;
constexpr int kChipLabelWidth = 110;
constexpr int kCardHeight = 74;
constexpr int kCardGap = 8;
constexpr int kHoldMs = 500;

const QString kNoName = QStringLiteral("بدون نام");

inline QColor muted() {
    return PhoneElements::mutedText();
}

inline QColor lineTone() {
    return LedgerTones::line(AppTheme::current());
}

// The accent at low opacity, stronger in the dark theme.
inline QColor tint(const QColor& colour, int lightAlpha = 26) {
    return ElementStyle::withAlpha(colour, AppTheme::current().isDark() ? lightAlpha * 2 : lightAlpha);
}

inline QString rgbaWholeAlpha(const QColor& colour) {
    return QStringLiteral("rgbaWholeAlpha(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

inline QString formatted(double value) {
    return AmountText::formatNumber(value);
}

// One line at the start of its box, its font shrunk until the text fits.
class FitText final : public QWidget {
  public:
    FitText(QString text, QFont font, QColor colour)
        : m_text(std::move(text)), m_font(std::move(font)), m_colour(std::move(colour)) {
        setMinimumHeight(QFontMetrics(m_font).height());
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    const QString& text() const { return m_text; }
    QSize sizeHint() const override {
        return {QFontMetrics(m_font).horizontalAdvance(m_text), QFontMetrics(m_font).height()};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont font = m_font;
        while (QFontMetrics(font).horizontalAdvance(m_text) > width() && font.pixelSize() > 7)
            font.setPixelSize(font.pixelSize() - 1);
        painter.setFont(font);
        painter.setPen(m_colour);
        painter.drawText(rect(),
                         int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter)),
                         m_text);
    }

  private:
    QString m_text;
    QFont m_font;
    QColor m_colour;
};

// One glyph of the icon font, drawn mirrored when asked.
class GlyphMark final : public QWidget {
  public:
    GlyphMark(char32_t glyph, int side, QColor colour, bool mirrored = false)
        : m_glyph(glyph), m_colour(std::move(colour)), m_mirrored(mirrored) {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    char32_t glyph() const { return m_glyph; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_mirrored && layoutDirection() == Qt::RightToLeft) {
            painter.translate(width(), 0);
            painter.scale(-1, 1);
        }
        ElementStyle::drawGlyph(painter, QRectF(rect()), m_glyph, width() * 0.9, m_colour);
    }

  private:
    char32_t m_glyph;
    QColor m_colour;
    bool m_mirrored;
};

// A small filled circle.
class Dot final : public QWidget {
  public:
    Dot(QColor colour, int side, QWidget* parent = nullptr) : QWidget(parent), m_colour(std::move(colour)) {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(rect()));
    }

  private:
    QColor m_colour;
};

// A round filled button with one white glyph.
class RoundButton final : public QAbstractButton {
  public:
    RoundButton(char32_t glyph, QColor fill) : m_glyph(glyph), m_fill(std::move(fill)) {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? m_fill.darker(115) : m_fill);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        ElementStyle::drawGlyph(painter, QRectF(rect()), m_glyph, 22, Qt::white);
    }

  private:
    char32_t m_glyph;
    QColor m_fill;
};

inline QToolButton* glyphTool(char32_t glyph, const QColor& colour, const QString& tip, int side = 20) {
    auto* button = new QToolButton;
    button->setIcon(ElementStyle::glyphIcon(glyph, colour, side));
    button->setIconSize(QSize(side, side));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace
