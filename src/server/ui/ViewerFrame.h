// Read-only mode on screen: the frame that puts a banner above every page
// while the server is out of reach, the banner, the dialog that explains the
// mode, and the small helpers they share (the tone, the time text, a busy ring).
#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QVariantAnimation;
class TextBlock;
class IconBox;
class QBoxLayout;

// Amber in the dark theme, orange in the light one: banner and explanation.
QColor viewerTone(const QWidget* place = nullptr);

// "۱۴۰۳/۰۲/۰۵ — ۰۹:۰۷": the Jalali date and the time of a moment, Persian digits.
QString _jalaliTime(const QDateTime& moment);

// Shows the explanation over the program's page stack and completes when it
// closes; nothing when there is no page stack (yet) or it is already open.
QCoro::Task<void> showViewerExplanation();

// A small ring that turns while something runs.
class BusyRing final : public QWidget {
    Q_OBJECT
  public:
    BusyRing(int side, qreal stroke, const QColor& colour, QWidget* parent = nullptr);
    void setColour(const QColor& colour);
    QSize sizeHint() const override { return {m_side, m_side}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    int m_side;
    qreal m_stroke;
    QColor m_colour;
    int m_angle = 0;
    QVariantAnimation* m_turn;
};

// The banner: nothing (of no size) while read-only mode is off; otherwise a
// row telling that the server is out of reach, with the countdown to the next
// check in a wide window, and buttons for the explanation and a retry.
class ViewerBanner final : public QWidget {
    Q_OBJECT
  public:
    explicit ViewerBanner(QWidget* parent = nullptr);

    bool narrow() const;
    QString messageText() const;
    QString countdownText() const;
    QAbstractButton* explainButton() const { return m_explain; }
    QAbstractButton* retryButton() const { return m_retry; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void refresh();

    IconBox* m_icon;
    TextBlock* m_label;
    TextBlock* m_message;
    BusyRing* m_spinner;
    TextBlock* m_countdown;
    QAbstractButton* m_explain;
    QAbstractButton* m_retry;
};

// Wraps the whole page stack: the banner on top while read-only mode is on,
// the child below it filling the rest.
class ViewerFrame final : public QWidget {
    Q_OBJECT
  public:
    explicit ViewerFrame(QWidget* child, QWidget* parent = nullptr);
    ViewerBanner* banner() const { return m_banner; }
    QWidget* child() const { return m_child; }

  private:
    ViewerBanner* m_banner;
    QWidget* m_child;
    bool m_keptNoticePending = false;
};

// The body of the explanation: what read-only mode allows, since when the
// data is, how many changes wait to be sent, and why the mode began. Redrawn
// when those change.
class ViewerExplanationDialog final : public QWidget {
    Q_OBJECT
  public:
    explicit ViewerExplanationDialog(QWidget* parent = nullptr);
    // The point texts shown, in order.
    QStringList points() const;
    QString reasonText() const;

  private:
    void rebuild();
    // Repaints the dimmed window under the dialog; closes the dialog once
    // read-only mode ended.
    void followGuard();
    QBoxLayout* m_column;
};
