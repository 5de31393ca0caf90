// The expense report: every expense of the books totalled per category and,
// within each, per item, each currency apart, with grand totals on top.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

class ExpenceReport final : public QWidget {
    Q_OBJECT
  public:
    explicit ExpenceReport(QWidget* parent = nullptr);
    void setExpanded(const QString& categoryKey, bool open);

  private:
    void rebuild();
    QVBoxLayout* m_body = nullptr;
    QStringList m_open;
};
