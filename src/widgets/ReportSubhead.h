// A small heading inside a report: an icon and one line of bold text, cut
// with an ellipsis, both in the colour.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class TextBlock;

class ReportSubhead final : public QWidget {
    Q_OBJECT
  public:
    ReportSubhead(const QString& text, char32_t icon, const QColor& colour, QWidget* parent = nullptr);

    TextBlock* textBlock() const { return m_text; }

  private:
    TextBlock* m_text;
};
