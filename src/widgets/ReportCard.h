// A report section: a translucent rounded card with a header row (a tinted
// icon box, the title with an optional subtitle, trailing elements) and the
// body under it. Followed by 16 of space, so cards stack in a column.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class TextBlock;

class ReportCard final : public QWidget {
    Q_OBJECT
  public:
    static constexpr qreal kRadius = 20;
    static constexpr int kPadding = 16;

    // Takes the body and the trailing elements. An empty subtitle shows none.
    ReportCard(const QString& title, const QString& subtitle, char32_t icon, QWidget* body,
               const QList<QWidget*>& trailing, const QColor& colour, QWidget* parent = nullptr);

    QWidget* body() const { return m_body; }
    TextBlock* titleText() const { return m_title; }
    TextBlock* subtitleText() const { return m_subtitle; } // null without one
    // The card's frame, without the space under it.
    QRectF frame() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* m_body;
    TextBlock* m_title;
    TextBlock* m_subtitle = nullptr;
};
