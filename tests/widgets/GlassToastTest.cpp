#include "widgets/GlassToast.h"

#include "platform/DevLog.h"
#include "support/AnimationClock.h"
#include "widgets/AppFonts.h"

#include <QGlyphRun>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRawFont>
#include <QSignalSpy>
#include <QTextLayout>
#include <QtTest>
#include <memory>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(GlassToastKind)

namespace {

const int kEnterMs = int(GlassToast::enterDuration.count());
const int kExitMs = int(GlassToast::exitDuration.count());
const int kFrame = 16;

QPalette themed(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x12, 0x14, 0x14) : QColor(Qt::white));
    return palette;
}

// The cards still on screen in a window.
QList<GlassToast*> visibleCards(const QWidget& window) {
    QList<GlassToast*> cards;
    for (GlassToast* card : window.findChildren<GlassToast*>())
        if (card->isVisible()) cards << card;
    return cards;
}

// The widget that takes the pointer over the card, where the card is now.
QWidget* cardUnderPointer(QWidget& window) {
    return window.findChild<QWidget*>(QStringLiteral("GlassToastCard"));
}

ulong nextTimestamp() {
    static ulong ms = 1'000'000;
    return ms += 1000; // far from any earlier gesture
}

void sendMouse(QWidget& window, QWidget* target, QEvent::Type type, QPointF at, ulong ms,
               Qt::MouseButtons held = Qt::LeftButton) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, target->mapFrom(&window, at), at, window.mapToGlobal(at), button, held,
                      Qt::NoModifier);
    event.setTimestamp(ms);
    QApplication::sendEvent(target, &event);
}

// A vertical drag from the card's centre at a steady speed (pixels per
// second, negative upward), a sample every 10 ms, released `restMs` after the
// last move.
void drag(QWidget& window, double speed, int durationMs, int restMs) {
    QWidget* target = cardUnderPointer(window);
    QVERIFY(target);
    const QPointF start = QRectF(target->geometry()).center();
    ulong ms = nextTimestamp();
    sendMouse(window, target, QEvent::MouseButtonPress, start, ms);
    QPointF at = start;
    for (int t = 10; t <= durationMs; t += 10) {
        at = start + QPointF(0, speed * t / 1000.0);
        sendMouse(window, target, QEvent::MouseMove, at, ms + t);
    }
    sendMouse(window, target, QEvent::MouseButtonRelease, at, ms + durationMs + restMs, Qt::NoButton);
}

void tap(QWidget& window) {
    QWidget* target = cardUnderPointer(window);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

// The horizontal extent of dark (light theme) or bright (dark theme) ink in a
// rectangle of the card as painted.
struct Ink {
    int left = INT_MAX, right = INT_MIN, count = 0;
};
Ink inkIn(const QImage& image, const QRectF& area, bool bright) {
    Ink ink;
    const QRect box = area.toAlignedRect() & image.rect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const int lightness = QColor(image.pixel(x, y)).lightness();
            if (bright ? lightness > 200 : lightness < 128) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ++ink.count;
            }
        }
    return ink;
}

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

bool near(const QColor& a, const QColor& b, int tolerance = 10) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c) {
    return c.name(QColor::HexArgb);
}

} // namespace

class GlassToastTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void eachKindShowsItsColoursAndGlyph_data();
    void eachKindShowsItsColoursAndGlyph();
    void givenIconReplacesTheKindsIcon();
    void secondToastReplacesTheFirstAtOnce();
    void lateEndOfTheFirstNeverRemovesTheSecond();
    void tapDismissesWithinTheExit();
    void tapDuringTheEntranceLeavesFromWhereTheCardIs();
    void verticalFling_data();
    void verticalFling();
    void pointerOutsideTheCardReachesThePageBelow();
    void messageDirection_data();
    void messageDirection();
    void captionFollowsTheOverlaysDirection();
    void captionLine_data();
    void captionLine();
    void longMessageEndsInAnEllipsis();
    void anExplanationShowsWhole_data();
    void anExplanationShowsWhole();
    void textColourFollowsTheTheme_data();
    void textColourFollowsTheTheme();
    void placementFollowsTheWindow_data();
    void placementFollowsTheWindow();
    void defaultDurationRunsTheBarOutThenLeaves();
    void withoutContextUsesTheMainWindowOrShowsNothing();

private:
    QWidget* showWindow(int width = 800, bool dark = false);

    std::unique_ptr<AnimationClock> clock_;
    std::unique_ptr<QWidget> window_;
};

void GlassToastTest::initTestCase() {
    AppFonts::load();
}

void GlassToastTest::init() {
    clock_ = std::make_unique<AnimationClock>();
}

void GlassToastTest::cleanup() {
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock_.reset();
}

QWidget* GlassToastTest::showWindow(int width, bool dark) {
    window_ = std::make_unique<QWidget>();
    window_->setPalette(themed(dark));
    window_->resize(width, 600);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) return nullptr;
    return window_.get();
}

void GlassToastTest::eachKindShowsItsColoursAndGlyph_data() {
    QTest::addColumn<GlassToastKind>("kind");
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<QString>("glyphName");
    QTest::newRow("success") << GlassToastKind::success << QColor(0x00, 0x96, 0x88)
                             << QColor(0x0F, 0x87, 0xA5) << "check";
    QTest::newRow("info") << GlassToastKind::info << QColor(0x0F, 0x87, 0xA5) << QColor(0x2A, 0x41, 0x6A)
                          << "info";
    QTest::newRow("warning") << GlassToastKind::warning << QColor(0xE9, 0xA2, 0x3B)
                             << QColor(0xCA, 0x75, 0x58) << "priority_high";
    QTest::newRow("error") << GlassToastKind::error << QColor(0xE5, 0x48, 0x4D) << QColor(0xB4, 0x23, 0x2A)
                           << "close";
}

void GlassToastTest::eachKindShowsItsColoursAndGlyph() {
    QFETCH(GlassToastKind, kind);
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(QString, glyphName);
    QWidget* window = showWindow();
    QVERIFY(window);

    GlassToast::showGlassToast(QStringLiteral("Saved"), {.context = window, .kind = kind});
    GlassToast* card = GlassToast::current();
    QVERIFY(card);
    QCOMPARE(card->colors(), (GlassToastColors{first, second}));
    QCOMPARE(card->icon(), GlassToast::kindIcon(kind));

    // The code point is the named symbol of the bundled icon font: the font's
    // ligature for the name and the code point give the same glyph.
    const QFont iconFont(AppFonts::icons(), 22);
    const QRawFont raw = QRawFont::fromFont(iconFont);
    QVERIFY(raw.supportsCharacter(card->icon()));
    const char32_t codePoint = card->icon();
    const quint32 byCodePoint = raw.glyphIndexesForString(QString::fromUcs4(&codePoint, 1)).value(0);
    QTextLayout ligature(glyphName, iconFont);
    ligature.beginLayout();
    ligature.createLine();
    ligature.endLayout();
    QList<quint32> byName;
    for (const QGlyphRun& run : ligature.glyphRuns())
        byName += run.glyphIndexes();
    QCOMPARE(byName, QList<quint32>{byCodePoint});

    // As painted: the disc runs from the first colour at its top left to the
    // second at its bottom right, with the white symbol in its middle.
    clock_->advance(kEnterMs + kFrame);
    const QImage image = card->grab().toImage();
    const QRectF disc = card->iconDiscRect();
    QCOMPARE(disc.size(), QSizeF(40, 40));
    const QPointF centre = disc.center();
    // Along the gradient's axis, a point (dx, dy) from the centre sits at 0.5 + (dx + dy) / 80.
    const QColor nearStart = image.pixelColor((centre + QPointF(-14, 0)).toPoint());
    const QColor nearEnd = image.pixelColor((centre + QPointF(14, 0)).toPoint());
    QVERIFY2(near(nearStart, mix(first, second, 0.5 - 14.0 / 80)), qPrintable(describe(nearStart)));
    QVERIFY2(near(nearEnd, mix(first, second, 0.5 + 14.0 / 80)), qPrintable(describe(nearEnd)));
    QVERIFY(inkIn(image, QRectF(centre - QPointF(11, 11), QSizeF(22, 22)), true).count > 20);
}

void GlassToastTest::givenIconReplacesTheKindsIcon() {
    QWidget* window = showWindow();
    QVERIFY(window);
    GlassToast::showGlassToast(QStringLiteral("x"),
                               {.context = window, .icon = 0xe88e, .kind = GlassToastKind::error});
    QCOMPARE(GlassToast::current()->icon(), char32_t(0xe88e));
    QCOMPARE(GlassToast::current()->colors(), GlassToast::kindColors(GlassToastKind::error));
}

void GlassToastTest::secondToastReplacesTheFirstAtOnce() {
    QWidget* window = showWindow();
    QVERIFY(window);
    GlassToast::showGlassToast(QStringLiteral("first"), {.context = window});
    QPointer<GlassToast> first = GlassToast::current();
    clock_->advance(kEnterMs + 200);
    QVERIFY(first && first->isVisible());

    GlassToast::showGlassToast(QStringLiteral("second"), {.context = window});
    GlassToast* second = GlassToast::current();
    QVERIFY(second != first);
    QCOMPARE(second->message(), QStringLiteral("second"));
    // At once, without the exit of the first.
    QCOMPARE(visibleCards(*window), QList<GlassToast*>{second});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QCOMPARE(window->findChildren<QWidget*>(QStringLiteral("GlassToastCard")).size(), 1);
}

void GlassToastTest::lateEndOfTheFirstNeverRemovesTheSecond() {
    QWidget* window = showWindow();
    QVERIFY(window);
    GlassToast::showGlassToast(QStringLiteral("first"), {.context = window, .duration = 400ms});
    clock_->advance(100);
    GlassToast::showGlassToast(QStringLiteral("second"), {.context = window, .duration = 5000ms});
    GlassToast* second = GlassToast::current();

    // Well past the moment the first card would have ended and left.
    clock_->advance(400 + kExitMs + 200);
    QCOMPARE(GlassToast::current(), second);
    QCOMPARE(visibleCards(*window), QList<GlassToast*>{second});
    QVERIFY(!second->isLeaving());
}

void GlassToastTest::tapDismissesWithinTheExit() {
    QWidget* window = showWindow();
    QVERIFY(window);
    GlassToast::showGlassToast(QStringLiteral("tap me"), {.context = window, .duration = 60000ms});
    GlassToast* card = GlassToast::current();
    clock_->advance(kEnterMs + kFrame);
    QVERIFY(!card->isLeaving());

    tap(*window);
    QVERIFY(card->isLeaving());
    clock_->advance(kExitMs / 2);
    QVERIFY(card->isVisible());
    tap(*window); // during the exit: no further effect, the exit is not restarted
    clock_->advance(kExitMs / 2 + kFrame);
    QVERIFY(!card->isVisible());
    QCOMPARE(GlassToast::current(), nullptr);
    QVERIFY(visibleCards(*window).isEmpty());
}

void GlassToastTest::tapDuringTheEntranceLeavesFromWhereTheCardIs() {
    QWidget* window = showWindow();
    QVERIFY(window);
    GlassToast::showGlassToast(QStringLiteral("tap me early"), {.context = window, .duration = 60000ms});
    GlassToast* card = GlassToast::current();
    clock_->advance(kEnterMs / 2); // half way in
    tap(*window);
    QVERIFY(card->isLeaving());
    // Half of the way back, at the exit's pace.
    clock_->advance(kExitMs / 2 - kFrame);
    QVERIFY(card->isVisible());
    clock_->advance(2 * kFrame);
    QVERIFY(!card->isVisible());
}

void GlassToastTest::verticalFling_data() {
    QTest::addColumn<double>("speed"); // pixels per second, negative upward
    QTest::addColumn<int>("restMs"); // between the last move and the release
    QTest::addColumn<bool>("dismissed");
    QTest::newRow("up at 150 px/s") << -150.0 << 0 << true;
    QTest::newRow("up at 1000 px/s") << -1000.0 << 0 << true;
    QTest::newRow("up at 50 px/s") << -50.0 << 0 << false;
    QTest::newRow("down at 150 px/s") << 150.0 << 0 << false;
    QTest::newRow("down at 1000 px/s") << 1000.0 << 0 << false;
    QTest::newRow("up fast, then held still") << -1000.0 << 60 << false;
}

void GlassToastTest::verticalFling() {
    QFETCH(double, speed);
    QFETCH(int, restMs);
    QFETCH(bool, dismissed);
    QWidget* window = showWindow();
    QVERIFY(window);
    GlassToast::showGlassToast(QStringLiteral("fling me"), {.context = window, .duration = 60000ms});
    GlassToast* card = GlassToast::current();
    clock_->advance(kEnterMs + kFrame);

    drag(*window, speed, 400, restMs); // 20 px at the slowest: a drag, not a tap
    QCOMPARE(card->isLeaving(), dismissed);
    clock_->advance(kExitMs + kFrame);
    QCOMPARE(GlassToast::current() == card, !dismissed);
    QCOMPARE(card->isVisible(), !dismissed);
}

void GlassToastTest::pointerOutsideTheCardReachesThePageBelow() {
    QWidget* window = showWindow();
    QVERIFY(window);
    auto* button = new QPushButton(QStringLiteral("below"), window);
    button->setGeometry(150, 20, 30, 40); // left of the card, under its shadow
    button->show();
    GlassToast::showGlassToast(QStringLiteral("hello"), {.context = window, .duration = 60000ms});
    GlassToast* card = GlassToast::current();
    clock_->advance(kEnterMs + kFrame);
    QVERIFY(card->geometry().intersects(button->geometry()));
    QVERIFY(!card->cardRect().intersects(button->geometry()));

    QCOMPARE(window->childAt(button->geometry().center()), button);
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    QVERIFY(!card->isLeaving());
    QCOMPARE(window->childAt(card->cardRect().center()), cardUnderPointer(*window));
}

void GlassToastTest::messageDirection_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("persian") << QString::fromUtf8("ذخیره شد") << true;
    QTest::newRow("latin and digits") << QStringLiteral("Saved 42 items") << false;
    QTest::newRow("latin with one persian word") << QString::fromUtf8("Order 12 ثبت") << true;
    QTest::newRow("digits only") << QStringLiteral("12345") << false;
    QTest::newRow("persian digits") << QString::fromUtf8("۱۲۳") << true;
}

void GlassToastTest::messageDirection() {
    QFETCH(QString, message);
    QFETCH(bool, rightToLeft);
    QWidget* window = showWindow();
    QVERIFY(window);
    GlassToast::showGlassToast(message, {.context = window});
    GlassToast* card = GlassToast::current();
    QCOMPARE(card->messageDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);

    // As painted: the short message hugs the start side of its full-width line.
    clock_->advance(kEnterMs + kFrame);
    const QRectF area = card->messageRect();
    const Ink ink = inkIn(card->grab().toImage(), area, false);
    QVERIFY(ink.count > 0);
    if (rightToLeft) {
        QVERIFY2(ink.right > area.right() - 4 && ink.left > area.center().x(),
                 qPrintable(QStringLiteral("ink %1..%2 in %3..%4")
                                .arg(ink.left)
                                .arg(ink.right)
                                .arg(area.left())
                                .arg(area.right())));
    } else {
        QVERIFY2(ink.left < area.left() + 4 && ink.right < area.center().x(),
                 qPrintable(QStringLiteral("ink %1..%2 in %3..%4")
                                .arg(ink.left)
                                .arg(ink.right)
                                .arg(area.left())
                                .arg(area.right())));
    }
}

void GlassToastTest::captionFollowsTheOverlaysDirection() {
    // The overlay runs left to right even in a right-to-left window; only the
    // message chooses its own direction.
    QWidget* window = showWindow();
    QVERIFY(window);
    window->setLayoutDirection(Qt::RightToLeft);
    GlassToast::showGlassToast(QString::fromUtf8("این تنها مدیر فعال برنامه است."),
                               {.caption = QString::fromUtf8("حذف ممکن نیست"), .context = window});
    GlassToast* card = GlassToast::current();
    clock_->advance(kEnterMs + kFrame);
    const QImage image = card->grab().toImage();
    const Ink caption = inkIn(image, card->captionRect(), false);
    const Ink message = inkIn(image, card->messageRect(), false);
    QVERIFY(caption.count > 0 && message.count > 0);
    QVERIFY(caption.left < card->captionRect().left() + 4);
    QVERIFY(message.right > card->messageRect().right() - 4);
    // The icon disc stands at the left, the texts to its right.
    QVERIFY(card->iconDiscRect().right() < card->messageRect().left());
}

void GlassToastTest::captionLine_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("shown");
    QTest::newRow("none") << QString() << false;
    QTest::newRow("empty") << QStringLiteral("") << false;
    QTest::newRow("given") << QString::fromUtf8("کاربر ساخته شد") << true;
}

void GlassToastTest::captionLine() {
    QFETCH(QString, caption);
    QFETCH(bool, shown);
    QWidget* window = showWindow();
    QVERIFY(window);
    // Three lines of message, so the texts, not the disc, set the row's height.
    const QString message = QStringLiteral("Line of words that wraps ").repeated(12);
    GlassToast::showGlassToast(message, {.caption = caption, .context = window});
    GlassToast* card = GlassToast::current();
    const QRectF messageBox = card->messageRect();
    const QRectF cardBox = QRectF(card->cardRect()).translated(-card->pos());
    if (shown) {
        QVERIFY(!card->captionRect().isEmpty());
        QCOMPARE(card->captionRect().top(), cardBox.top() + 14);
        QCOMPARE(messageBox.top(), card->captionRect().bottom() + 2); // the gap of 2
    } else {
        QVERIFY(card->captionRect().isNull());
        QCOMPARE(messageBox.top(), cardBox.top() + 14); // no line and no gap
    }
}

void GlassToastTest::longMessageEndsInAnEllipsis() {
    QWidget* window = showWindow();
    QVERIFY(window);
    for (const QString& message :
         {QString::fromUtf8("اتصال به سرور برقرار نیست؛ این تغییر ذخیره نشد. ").repeated(10),
          QStringLiteral("The server cannot be reached; nothing was saved. ").repeated(10)}) {
        GlassToast::showGlassToast(message, {.context = window});
        const QStringList lines = GlassToast::current()->messageLines();
        QCOMPARE(lines.size(), GlassToast::maxLines);
        QVERIFY2(lines.last().trimmed().endsWith(QChar(0x2026)), qPrintable(lines.last()));
        QVERIFY(message.startsWith(lines[0] + lines[1]));
    }
    GlassToast::showGlassToast(QStringLiteral("Short"), {.context = window});
    QCOMPARE(GlassToast::current()->messageLines(), QStringList{QStringLiteral("Short")});
}

void GlassToastTest::anExplanationShowsWhole_data() {
    QTest::addColumn<int>("width");
    for (const int width : {1280, 1024, 420}) QTest::addRow("%d", width) << width;
}

// The program's longest explanations (the wrong connection password, with
// the field's name near their end) show whole, with no ellipsis.
void GlassToastTest::anExplanationShowsWhole() {
    QFETCH(int, width);
    QWidget* window = showWindow(width);
    QVERIFY(window);
    const QString message = QString::fromUtf8(
        "رمز اتصال این دستگاه به سرور درست نیست. اگر در دستگاه دیگری رمز تازه‌ای ساخته "
        "شده، آن را از همان دستگاه یا از پیامک آن بردارید و در «رمز اتصال» وارد کنید.");
    GlassToast::showGlassToast(message, {.caption = QStringLiteral("اتصال انجام نشد"), .context = window,
                                         .kind = GlassToastKind::error});
    const QStringList lines = GlassToast::current()->messageLines();
    QCOMPARE(lines.join(QString()).remove(QLatin1Char(' ')), QString(message).remove(QLatin1Char(' ')));
}

void GlassToastTest::textColourFollowsTheTheme_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << false << QColor(0x1B, 0x24, 0x26);
    QTest::newRow("dark") << true << QColor(Qt::white);
}

void GlassToastTest::textColourFollowsTheTheme() {
    QFETCH(bool, dark);
    QFETCH(QColor, text);
    QWidget* window = showWindow(800, dark);
    QVERIFY(window);
    GlassToast::showGlassToast(QStringLiteral("IIIIIIIIIIII"), {.context = window});
    GlassToast* card = GlassToast::current();
    QCOMPARE(card->isDark(), dark);
    clock_->advance(kEnterMs + kFrame);
    // The inkiest pixel of the message is the text colour itself.
    const QImage image = card->grab().toImage();
    const QRect box = card->messageRect().toAlignedRect();
    QColor extreme = image.pixelColor(box.topLeft());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (dark ? c.lightness() > extreme.lightness() : c.lightness() < extreme.lightness()) extreme = c;
        }
    QVERIFY2(near(extreme, text, 6), qPrintable(describe(extreme)));
}

void GlassToastTest::placementFollowsTheWindow_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<QRect>("expected"); // left, top, width; the height is the content's
    QTest::newRow("wide: 420 centred") << 800 << QRect(190, 12, 420, 0);
    QTest::newRow("narrow: 16 from each side") << 300 << QRect(16, 12, 268, 0);
}

void GlassToastTest::placementFollowsTheWindow() {
    QFETCH(int, windowWidth);
    QFETCH(QRect, expected);
    QWidget* window = showWindow(1000);
    QVERIFY(window);
    GlassToast::showGlassToast(QStringLiteral("hello"), {.context = window});
    GlassToast* card = GlassToast::current();
    window->resize(windowWidth, 600);
    QCoreApplication::processEvents();
    clock_->advance(kEnterMs + kFrame);
    const QRect at = card->cardRect();
    QCOMPARE(at.topLeft(), expected.topLeft());
    QCOMPARE(at.width(), expected.width());
    // One line of message beside the 40-pixel disc: padding 14 and 12, bar 3.
    QCOMPARE(at.height(), 14 + 40 + 12 + 3);
    QCOMPARE(cardUnderPointer(*window)->geometry(), at);
}

void GlassToastTest::defaultDurationRunsTheBarOutThenLeaves() {
    QWidget* window = showWindow();
    QVERIFY(window);
    GlassToast::showGlassToast(QStringLiteral("hello"), {.context = window});
    GlassToast* card = GlassToast::current();
    QCOMPARE(card->duration(), 3200ms);
    const qreal full = card->cardRect().width();

    clock_->advance(1600);
    QVERIFY(qAbs(card->timeBarRect().width() - full / 2) <= full * 0.02);
    QCOMPARE(card->timeBarRect().left(), QRectF(card->cardRect()).translated(-card->pos()).left());
    clock_->advance(1600 - kFrame);
    QVERIFY(!card->isLeaving());
    clock_->advance(kFrame);
    QVERIFY(card->isLeaving());
    QCOMPARE(card->timeBarRect().width(), 0.0);
    clock_->advance(kExitMs - kFrame);
    QVERIFY(card->isVisible());
    clock_->advance(2 * kFrame);
    QVERIFY(!card->isVisible());
    QCOMPARE(GlassToast::current(), nullptr);
}

void GlassToastTest::withoutContextUsesTheMainWindowOrShowsNothing() {
    QStringList log;
    const DevLog::Sink previous = DevLog::installSink([&log](const QString& line) { log << line; });

    QWidget* page = showWindow(); // a window, but not the program's main window
    QVERIFY(page);
    GlassToast::showGlassToast(QStringLiteral("nowhere"));
    QCOMPARE(GlassToast::current(), nullptr);
    QVERIFY(page->findChildren<GlassToast*>().isEmpty());
    QCOMPARE(log.size(), 1);
    QVERIFY(log.first().contains(QStringLiteral("context")));

    QMainWindow main;
    main.resize(600, 400);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    GlassToast::showGlassToast(QStringLiteral("here"));
    QVERIFY(GlassToast::current());
    QCOMPARE(GlassToast::current()->parentWidget(), &main);
    QCOMPARE(log.size(), 1);
    DevLog::installSink(previous);
}

QTEST_MAIN(GlassToastTest)
#include "GlassToastTest.moc"
