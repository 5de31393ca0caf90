// The glass toast: one short message in a frosted card at the top of a window,
// with a coloured icon disc, an optional caption and a bar that runs down while
// the card stays. One card at a time, process-wide; a new one replaces the old
// one at once. The card leaves on a tap, an upward fling or when its time ends.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class QVariantAnimation;

enum class GlassToastKind { success, info, warning, error };

// Where the card stands; every card stands at the top.
enum class GlassToastPosition { top };

// The two colours of a kind: the start and the end of its gradients.
struct GlassToastColors {
    QColor first;
    QColor second;
    friend bool operator==(const GlassToastColors&, const GlassToastColors&) = default;
};

// Named arguments, in the order designated initialisers need:
// showGlassToast(text, {.caption = …, .context = this, .kind = GlassToastKind::error}).
// Every member has an explicit initialiser, so that leaving some out of a
// designated list draws no warning.
struct GlassToastOptions {
    QString caption{};                                   // empty: no caption line
    QWidget* context = nullptr;                          // the card goes into context->window()
    std::optional<std::chrono::milliseconds> duration{}; // default GlassToast::defaultDuration
    std::optional<char32_t> icon{};                      // a glyph of the icon font; default the kind's
    GlassToastKind kind = GlassToastKind::info;
};

class GlassToast final : public QWidget {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;

    using Options = GlassToastOptions;

    static constexpr Duration defaultDuration{3200};
    static constexpr Duration enterDuration{650};
    static constexpr Duration exitDuration{280};
    // Upward speed, in pixels per second, above which a vertical drag dismisses.
    static constexpr double flingSpeed = 100.0;
    // A message longer than this many lines ends in an ellipsis; the
    // program's own messages (an explanation with a field's name in it) fit
    // whole on a phone-wide window.
    static constexpr int maxLines = 5;

    // Shows the card in the window of options.context, or without a context in
    // the program's visible main window. With neither, writes a developer-log
    // line and shows nothing.
    static void showGlassToast(const QString& text, const Options& options = {});

    // The visible card, or null.
    static GlassToast* current();

    static char32_t kindIcon(GlassToastKind kind);
    static GlassToastColors kindColors(GlassToastKind kind);
    // Right to left when the text holds a letter of the Arabic-script block.
    static Qt::LayoutDirection directionOf(const QString& text);
    // A font of the program's text family with just this weight and pixel size.
    static QFont toastFont(int weight, qreal pixelSize, const QWidget* onScreen);

    ~GlassToast() override;

    // Starts the exit (reverse entrance), then removes the card. Only the first
    // call counts.
    void dismiss();

    const QString& message() const { return m_message; }
    const QString& caption() const { return m_caption; }
    GlassToastColors colors() const { return m_colors; }
    char32_t icon() const { return m_icon; }
    GlassToastPosition position() const { return GlassToastPosition::top; }
    Duration duration() const { return m_duration; }
    bool isLeaving() const { return m_dismissing; }

    // Geometry at rest, in the window's coordinates.
    QRect cardRect() const;
    // In this widget's coordinates, at rest.
    QRectF messageRect() const;
    QRectF captionRect() const;
    QRectF iconDiscRect() const;
    QRectF timeBarRect() const; // the part of the bar still shown
    // The message as laid out: at most three lines, the last one cut with an
    // ellipsis when the text needs more.
    QStringList messageLines() const;
    Qt::LayoutDirection messageDirection() const { return directionOf(m_message); }
    bool isDark() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    GlassToast(QWidget* overlay, const QString& text, const QString& caption, GlassToastColors colors,
               char32_t icon, Duration duration);

    struct Sample {
        qint64 ms;
        double y;
    };

    void relayout();
    void grabBackdrop();
    void removeNow();  // out of the overlay without the exit
    void followCard(); // moves the input area with the card
    void onEnterTick();
    void onLifeTick();
    double enterValue() const;
    double opacityNow() const;
    double liftNow() const; // 0 at rest, 1 fully lifted and shrunk
    QTransform cardTransform() const;
    QRectF cardLocalRect() const; // at rest, this widget's coordinates
    void paintCard(QPainter& painter) const;
    void paintTimeBar(QPainter& painter) const;
    void handlePointer(QEvent* event);
    double releaseSpeed() const;

    QString m_message;
    QString m_caption;
    GlassToastColors m_colors;
    char32_t m_icon;
    Duration m_duration;
    std::function<void()> m_onDismissed;

    QVariantAnimation* m_enter;
    QVariantAnimation* m_life;
    bool m_dismissing = false;
    bool m_grabbing = false;

    QPointer<QWidget> m_hitArea; // a sibling: only the card, not its shadow, takes the pointer
    QImage m_backdrop;           // the window behind this widget, blurred
    QImage m_shadow;             // the card's outer shadow
    QImage m_discShadow;
    // The laid-out content, relative to the card's top left.
    QTextLayout m_captionText;
    QTextLayout m_messageText;
    QRectF m_discBox, m_captionBox, m_messageBox;

    // The pointer between press and release.
    bool m_pressed = false;
    QPointF m_pressAt;
    bool m_dragging = false;
    QList<Sample> m_samples;
};
