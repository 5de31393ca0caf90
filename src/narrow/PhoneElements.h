// The small screen elements the narrow invoice layouts are drawn from: text
// styles, cards, chips, section headers, empty lines, text actions, labelled
// fields and the bottom sheet. Each takes its colour from the invoice mode.
#pragma once

#include "narrow/PhoneSheet.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class PhoneLayoutState;
class QLabel;
class QPushButton;

// A card with curved corners: the surface with a thin line border, or, with
// a tone, the tone tinted over the surface with a thicker border in it.
class PhoneCard final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kGapBelow = 8;
    PhoneCard(QWidget* child, std::function<void()> onTap, std::optional<QColor> tone, QWidget* parent = nullptr);

    std::optional<QColor> tone() const { return m_tone; }
    QColor fill() const;
    QColor border() const;
    qreal borderWidth() const { return m_tone ? 1.4 : 1.0; }
    bool reactsToTaps() const { return bool(m_onTap); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> m_onTap;
    std::optional<QColor> m_tone;
    bool m_pressed = false;
};

class PhoneElements {
  public:
    explicit PhoneElements(std::function<QColor()> accent) : m_accent(std::move(accent)) {}

    // The mode colour.
    QColor _accent() const { return m_accent(); }
    // The narrow layouts' text: Qt 6.4 sets no variable-font axes nor
    // stylistic sets, so the bundled static faces stand in; a weight takes
    // the nearest face.
    static QFont _style(qreal pixelSize, int weight);
    // Figures of amounts, sheet titles and the sheet's confirm button.
    static QFont _figureFont(qreal pixelSize);
    static QColor mutedText();
    // The tint strength of the theme in force: stronger when dark.
    static QColor tint(const QColor& colour);

    PhoneCard* _phoneCard(QWidget* child, std::function<void()> onTap = {},
                          std::optional<QColor> tone = std::nullopt) const;
    QPushButton* _phoneChip(char32_t icon, const QString& label, std::function<void()> onTap) const;
    QWidget* _phoneSectionHeader(const QString& title, const QList<QWidget*>& actions) const;
    QLabel* _phoneEmptyLine(const QString& text) const;
    QPushButton* _phoneTextAction(char32_t icon, const QString& label, std::function<void()> onTap,
                                  bool filled = true) const;
    QWidget* _phoneField(const QString& label, QWidget* child, bool framed = true) const;

    // A modal bottom sheet over `page`. The open-sheet count of `state` is
    // raised before it shows and lowered once it has closed or failed to
    // show, as long as the page still exists. Completes when it has closed.
    static QCoro::Task<void> _phoneSheet(QPointer<QWidget> page, QPointer<PhoneLayoutState> state, QColor accent,
                                         PhoneSheetBuilder builder, QString title, QWidget* trailing = nullptr);

  private:
    std::function<QColor()> m_accent;
};
