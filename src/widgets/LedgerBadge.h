// A small fully rounded badge: an icon and one line of text in the colour,
// on a tint of it (stronger when emphasised). Icon 0 draws none and keeps
// no room for one.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class LedgerBadge final : public QWidget {
    Q_OBJECT
public:
    LedgerBadge(const QString& text, char32_t icon, const QColor& colour, bool emphasised = false,
                QWidget* parent = nullptr);

    char32_t icon() const { return m_icon; }
    int tintAlpha() const { return m_emphasised ? 44 : 30; }
    // The text as shown at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    char32_t m_icon;
    QColor m_colour;
    bool m_emphasised;
};
