// A figure pill: a caption above a large value, with an optional unit on the
// value's baseline, in a pill tinted with the colour and bordered in it.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class LedgerPill final : public QWidget {
    Q_OBJECT
public:
    // An empty unit shows none. The value is shown as given (already formatted).
    LedgerPill(const QString& caption, const QString& value, const QString& unit, const QColor& colour,
               QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QString m_value;
    QString m_unit;
    QColor m_colour;
};
