// The small pieces the narrow invoice editor's files share: the icon
// code points it draws, plain labels, the eliding label, the tab stops a
// redraw keeps and the retiring of replaced contents.
#pragma once

#include "widgets/ElementStyle.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QResizeEvent>
#include <QString>
#include <QWidget>

namespace {
// Symbols of the rounded icon font the narrow editor draws.
constexpr char32_t kMoreVert = 0xE5D4;
constexpr char32_t kPdf = 0xE415;
constexpr char32_t kCalendar = 0xE742;
constexpr char32_t kTime = 0xE425;
constexpr char32_t kDiscount = 0xF05B;
constexpr char32_t kVat = 0xEB58;
constexpr char32_t kExpences = 0xEF63;
constexpr char32_t kPersonBadge = 0xF0D3;
constexpr char32_t kVoucher = 0xF603;
constexpr char32_t kAdd = 0xE145;
constexpr char32_t kDelete = 0xE872;
constexpr char32_t kError = 0xE000;
constexpr char32_t kWarning = 0xE002;
constexpr char32_t kArrowUp = 0xE5CE;
constexpr char32_t kArrowDown = 0xE5CF;
constexpr char32_t kSave = 0xE161;
constexpr char32_t kChevron = 0xE5CB;

inline QLabel* label(const QString& text, const QFont& font, const QColor& colour, const QString& name = {}) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name()));
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

inline QLabel* glyphLabel(char32_t glyph, qreal size, const QColor& colour, int weight = 400) {
    auto* l = new QLabel(ElementStyle::glyph(glyph));
    l->setFont(ElementStyle::iconFont(size, weight));
    l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name()));
    return l;
}

// One line cut with an ellipsis at the width it gets.
class ElidedLabel final : public QLabel {
  public:
    ElidedLabel(const QString& text, const QFont& font, const QColor& colour, const QString& name)
        : m_full(text) {
        setFont(font);
        setObjectName(name);
        setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name()));
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
        setProperty("fullText", text);
    }
    QString fullText() const { return m_full; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
        QLabel::resizeEvent(event);
    }

  private:
    QString m_full;
};

// The controls Tab reaches inside a widget, in order.
inline QList<QWidget*> tabStops(QWidget* root) {
    QList<QWidget*> found;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(root) && w->isEnabled()) found.append(w);
    return found;
}

inline void retire(QWidget* w) {
    if (!w) return;
    // Later, not now: the rebuild may run inside a signal of a control that
    // the old contents hold.
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

inline bool isZero(double v) { return v == 0; } // NaN is not 0
} // namespace
