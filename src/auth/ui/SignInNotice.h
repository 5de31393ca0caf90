// A notice of the sign-in pages: a rounded box tinted with its tone (the tone
// at low opacity, a slightly stronger border of it) holding an icon and its
// texts in that tone. A notice with one action and no heading keeps the
// action at the end of its line; otherwise the actions stand in a row under
// the texts.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class SignInNotice final : public QWidget {
    Q_OBJECT
  public:
    // Every member has an explicit initialiser, so that leaving some out of a
    // designated list draws no warning.
    struct Content {
        QColor tone{};
        char32_t icon = 0;
        QString heading{};
        QStringList lines{};
        QList<QWidget*> extras{};  // under the lines
        QList<QWidget*> actions{}; // taken by the notice
    };

    static constexpr int kTintAlpha = 28;
    static constexpr int kBorderAlpha = 96;

    explicit SignInNotice(const Content& content, QWidget* parent = nullptr);

    QColor tone() const { return m_tone; }
    const QString& heading() const { return m_heading; }
    const QStringList& lines() const { return m_lines; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_tone;
    QString m_heading;
    QStringList m_lines;
};
