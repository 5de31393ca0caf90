// Whether what a page, dialog or menu shows fits: each kind is laid out at
// the desktop, small desktop and phone widths, in the light and the dark
// theme, and read for controls squeezed below what they need, texts cut with
// an ellipsis, children outside their parent with no scroll to reach them,
// siblings of one layout on top of each other, a sideways scroll bar on a
// page at phone width, icon glyphs their font lacks (drawn as an empty box),
// a scroll area inside another that scrolls the same way, text whose colour
// is too close to what is painted behind it, and a button whose text is cut
// while it holds the keyboard focus.
//
// What a widget draws is read through a paint engine that keeps the texts,
// their fonts, places and colours instead of pixels; what lies behind them
// is read from one picture of the page as the window shows it.
#pragma once

#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ThemeRules.h"

#include <algorithm>
#include <QAbstractAnimation>
#include <QAnimationGroup>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDataStream>
#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTextItem>
#include <cmath>
#include <cstdio>
#include <functional>

namespace LayoutAuditing {

// --- What widgets draw --------------------------------------------------------

struct DrawnText {
    QString text;
    QFont font;
    // Where it stands in the rendered root's coordinates, and its ink: the
    // pen's colour, or the stops of a gradient pen, at the painter's opacity.
    QRectF box;
    QList<QColor> ink;
};

// Keeps each text item with its font; draws nothing else.
class TextKeepingEngine final : public QPaintEngine {
  public:
    TextKeepingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QWidget* painting = nullptr;
    QHash<QWidget*, QList<DrawnText>> drawn;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        if (!painting) return;
        DrawnText text{item.text(), item.font(), {}, {}};
        if (const QPainter* p = painter()) {
            // The device transform holds the offset of each child rendered
            // into the shared device.
            text.box = p->deviceTransform().mapRect(
                QRectF(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
            const QBrush brush = p->pen().brush();
            if (const QGradient* gradient = brush.gradient())
                for (const QGradientStop& stop : gradient->stops()) text.ink << stop.second;
            else
                text.ink << brush.color();
            for (QColor& ink : text.ink) ink.setAlphaF(ink.alphaF() * p->opacity());
        }
        drawn[painting].append(text);
    }
    Type type() const override { return QPaintEngine::User; }
};

class TextKeepingDevice final : public QPaintDevice {
  public:
    explicit TextKeepingDevice(QSize size) : m_size(size) {}
    TextKeepingEngine engine;
    QPaintEngine* paintEngine() const override { return const_cast<TextKeepingEngine*>(&engine); }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        const int dpi = QGuiApplication::primaryScreen() ? qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch())
                                                         : 96;
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / (dpi * 10);
        case PdmHeightMM: return m_size.height() * 254 / (dpi * 10);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return dpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    QSize m_size;
};

// Tells the engine whose paint event is running while a tree is rendered.
class PaintWatcher final : public QObject {
  public:
    explicit PaintWatcher(TextKeepingEngine& engine) : m_engine(engine) { qApp->installEventFilter(this); }
    ~PaintWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) m_engine.painting = static_cast<QWidget*>(watched);
        return false;
    }

  private:
    TextKeepingEngine& m_engine;
};

// Every text `root` and its shown children draw, by the widget that drew it.
inline QHash<QWidget*, QList<DrawnText>> drawnTextsOf(QWidget* root) {
    TextKeepingDevice device(root->size().expandedTo(QSize(1, 1)));
    {
        PaintWatcher watcher(device.engine);
        root->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return device.engine.drawn;
}

// --- The rules ---------------------------------------------------------------

inline QString nameOf(const QWidget* widget) {
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) name += QLatin1Char('#') + widget->objectName();
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text().isEmpty() ? button->toolTip() : button->text();
    else if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    text = text.simplified();
    if (text.size() > 40) text = text.left(40) + QStringLiteral("…");
    if (!text.isEmpty()) name += QStringLiteral(" «") + text + QStringLiteral("»");
    return name;
}

// The least a layout gives a widget, as Qt's layouts count it.
inline QSize leastSizeOf(const QWidget* widget) {
    const QSize hint = widget->minimumSizeHint();
    const QSize wish = widget->sizeHint();
    const QSizePolicy policy = widget->sizePolicy();
    QSize least(0, 0);
    if (policy.horizontalPolicy() != QSizePolicy::Ignored)
        least.setWidth(policy.horizontalPolicy() & QSizePolicy::ShrinkFlag ? hint.width()
                                                                           : std::max(wish.width(), hint.width()));
    if (policy.verticalPolicy() != QSizePolicy::Ignored)
        least.setHeight(policy.verticalPolicy() & QSizePolicy::ShrinkFlag ? hint.height()
                                                                          : std::max(wish.height(), hint.height()));
    // A height that follows the width (wrapping lines, a flow of chips) is
    // what it needs at the width it has, not at its narrowest.
    if (widget->hasHeightForWidth() && widget->width() > 0) {
        const int needed = widget->heightForWidth(widget->width());
        if (needed >= 0) least.setHeight(std::min(least.height(), needed));
    }
    if (widget->minimumWidth() > 0) least.setWidth(widget->minimumWidth());
    if (widget->minimumHeight() > 0) least.setHeight(widget->minimumHeight());
    return least.boundedTo(widget->maximumSize()).expandedTo(QSize(0, 0));
}

inline bool layoutHolds(const QLayout* layout, const QWidget* widget) {
    if (!layout) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) return true;
        if (item->layout() && layoutHolds(item->layout(), widget)) return true;
    }
    return false;
}

// The innermost layout of `parent` that holds `widget` as an item of its own.
inline const QLayout* layoutOf(const QLayout* layout, const QWidget* widget) {
    if (!layout) return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) return layout;
        if (item->layout())
            if (const QLayout* inner = layoutOf(item->layout(), widget)) return inner;
    }
    return nullptr;
}

// Qt's own parts of a control (a combo box's frame, a scroll area's
// corner, a tab bar's scroll buttons) are the toolkit's business.
inline bool toolkitPart(const QWidget* widget) {
    return widget->objectName().startsWith(QLatin1String("qt_")) ||
           qobject_cast<const QScrollBar*>(widget) ||
           (widget->parentWidget() && (qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()) ||
                                       qobject_cast<const QComboBox*>(widget->parentWidget())));
}

inline bool insideItemView(const QWidget* widget, const QWidget* root) {
    for (const QWidget* w = widget->parentWidget(); w && w != root->parentWidget(); w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(w)) return true;
    return false;
}

inline bool isViewport(const QWidget* widget) {
    const QWidget* parent = widget ? widget->parentWidget() : nullptr;
    const auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent) : nullptr;
    return area && area->viewport() == widget;
}

inline bool scrolls(const QAbstractScrollArea* area, Qt::Orientation way) {
    const QScrollBar* bar = way == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    return bar && bar->isVisible() && bar->maximum() > bar->minimum();
}

// A strip that is meant to scroll sideways only (a tab strip, a row of
// chips): it never scrolls up and down.
inline bool sidewaysStrip(const QAbstractScrollArea* area) {
    return area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
           area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

struct Fault {
    QString control;
    QString rule;
    QString detail;
};

// --- Contrast ----------------------------------------------------------------

// What reads at 3 : 1 instead of 4.5 : 1: 24 pixels, or 18.66 in bold.
inline bool largeText(const QFont& font) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    const qreal pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi / 72.0;
    return pixels >= 23.5 || (pixels >= 18.5 && font.weight() >= QFont::Bold);
}

// Where `widget` shows inside `root`, in root's coordinates: its rectangle
// cut by each parent's.
inline QRect shownPartOf(const QWidget* widget, const QWidget* root) {
    QRect part = widget->rect();
    for (const QWidget* w = widget; w != root; w = w->parentWidget()) {
        if (!w->parentWidget()) return {};
        part = part.translated(w->pos()) & w->parentWidget()->rect();
    }
    return part;
}

// The colour painted behind a text: of the pixels of its box (a few hundred
// of them), the colour most hold once those near the ink are left out; the
// ink's own when nothing else is there.
inline QColor backgroundIn(const QImage& image, const QRect& box, const QColor& ink) {
    const int step = std::max(1, int(std::sqrt(double(box.width()) * box.height() / 300.0)));
    QHash<uint, int> counts;
    QHash<uint, QRgb> firstOf;
    QRgb anyPixel = ink.rgb();
    int overall = 0;
    for (int y = box.top(); y <= box.bottom(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = box.left(); x <= box.right(); x += step) {
            const QRgb pixel = line[x];
            ++overall;
            if (overall == 1) anyPixel = pixel;
            if (std::abs(qRed(pixel) - ink.red()) + std::abs(qGreen(pixel) - ink.green()) +
                    std::abs(qBlue(pixel) - ink.blue()) < 48)
                continue;
            const uint key = uint(qRed(pixel) >> 3) << 10 | uint(qGreen(pixel) >> 3) << 5 | uint(qBlue(pixel) >> 3);
            ++counts[key];
            firstOf.insert(key, pixel);
        }
    }
    uint best = 0;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    return QColor::fromRgb(bestCount > 0 ? firstOf.value(best) : anyPixel);
}

// A field's own typing and hint, and an icon, are not read as text here.
inline bool readAsText(const QWidget* widget, const DrawnText& item) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
            return false;
    if (QFontInfo(item.font).family() == AppFonts::icons()) return false;
    for (const QChar c : item.text)
        if (c.isLetterOrNumber() && (c.unicode() < 0xE000 || c.unicode() > 0xF8FF)) return true;
    return false;
}

// The widget painted last at `point` of root (root's coordinates): as
// childAt, but a widget that lets the mouse through (a toast) counts too.
// Asked of the window: a toast stands beside the page, not in it.
inline const QWidget* topmostAt(const QWidget* root, QPoint point) {
    const QWidget* at = root;
    for (bool deeper = true; deeper;) {
        deeper = false;
        const QObjectList& children = at->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            const auto* child = qobject_cast<const QWidget*>(*it);
            if (!child || !child->isVisible() || child->isWindow() || !child->geometry().contains(point)) continue;
            point -= child->pos();
            at = child;
            deeper = true;
            break;
        }
    }
    return at;
}

// Each text against what is painted behind it in `shot` (the root as the
// window shows it): the worst of its ink's colours, blended on the
// background by their alpha.
inline void contrastFaultsOf(const QHash<QWidget*, QList<DrawnText>>& drawn, const QSet<QWidget*>& inTree,
                             QWidget* root, const QImage& shot, QList<Fault>& faults) {
    const QRect image = shot.rect();
    for (auto it = drawn.begin(); it != drawn.end(); ++it) {
        QWidget* widget = it.key();
        if (!inTree.contains(widget) || !widget->isEnabled() || qobject_cast<const QScrollBar*>(widget)) continue;
        const QRect shown = shownPartOf(widget, root) & image;
        if (shown.isEmpty()) continue;
        for (const DrawnText& item : it.value()) {
            if (item.ink.isEmpty() || !readAsText(widget, item)) continue;
            const QRect box = item.box.toAlignedRect() & shown;
            if (box.width() < 2 || box.height() < 4) continue;
            // A text under a floating widget (a new-item button over a list),
            // wholly or in part, shows once scrolled; what is seen there is
            // that widget's own.
            const auto coveredAt = [&](QPoint point) {
                const QWidget* over = topmostAt(root->window(), root->mapTo(root->window(), point));
                return over && over != widget && !widget->isAncestorOf(over) && !over->isAncestorOf(widget);
            };
            const QRect inner = box.adjusted(1, 1, -1, -1);
            if (coveredAt(box.center()) || coveredAt(inner.topLeft()) || coveredAt(inner.topRight()) ||
                coveredAt(inner.bottomLeft()) || coveredAt(inner.bottomRight()))
                continue;
            const QColor opaqueInk = item.ink.first().rgb();
            const QColor behind = backgroundIn(shot, box, opaqueInk);
            double worst = 21;
            QColor worstInk;
            for (const QColor& ink : item.ink) {
                const qreal a = ink.alphaF();
                const QColor seen = QColor::fromRgbF(ink.redF() * a + behind.redF() * (1 - a),
                                                     ink.greenF() * a + behind.greenF() * (1 - a),
                                                     ink.blueF() * a + behind.blueF() * (1 - a));
                const double ratio = Database::contrastRatio(seen, behind);
                if (ratio < worst) {
                    worst = ratio;
                    worstInk = seen;
                }
            }
            const double least = largeText(item.font) ? 3.0 : 4.5;
            if (worst + 0.005 < least) {
                QString text = item.text.simplified();
                if (text.size() > 30) text = text.left(30) + QStringLiteral("…");
                // Named with its text: one control class draws many figures.
                QString control = nameOf(widget);
                if (!control.contains(QStringLiteral(" «"))) control += QStringLiteral(" «") + text + u'»';
                faults.append({control, QStringLiteral("text hard to read"),
                               QStringLiteral("«%1» %2 on %3, %4 : 1 of %5")
                                   .arg(text, worstInk.name(), behind.name())
                                   .arg(worst, 0, 'f', 2)
                                   .arg(least, 0, 'f', 1)});
                break;
            }
        }
    }
}

// A button's text cut with an ellipsis only while it holds the keyboard
// focus (a bolder frame or font takes room its size never asked for): each
// enabled button of the tree given the focus in turn, then the focus given
// back.
inline void focusFaultsOf(const QHash<QWidget*, QList<DrawnText>>& drawn, const QList<QWidget*>& widgets,
                          QWidget* root, QList<Fault>& faults) {
    // Only the active window's widgets take the focus.
    if (QWidget* top = root->window(); !top->isActiveWindow()) {
        top->activateWindow();
        QCoreApplication::processEvents();
    }
    const QPointer<QWidget> before = QApplication::focusWidget();
    bool moved = false;
    const auto cut = [](const QList<DrawnText>& items) {
        for (const DrawnText& item : items)
            if (item.text.contains(QChar(0x2026))) return true;
        return false;
    };
    for (QWidget* widget : widgets) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!button || !button->isVisible() || !button->isEnabled() || !(button->focusPolicy() & Qt::TabFocus) ||
            toolkitPart(button) || insideItemView(button, root) || button->text().contains(QChar(0x2026)) ||
            button->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored || cut(drawn.value(button)))
            continue;
        button->setFocus(Qt::TabFocusReason);
        moved = true;
        if (!button->hasFocus()) continue;
        const auto focused = drawnTextsOf(button);
        for (const DrawnText& item : focused.value(button))
            if (item.text.contains(QChar(0x2026))) {
                faults.append({nameOf(button), QStringLiteral("text cut while it holds the focus"),
                               QStringLiteral("«%1» in %2").arg(item.text).arg(button->width())});
                break;
            }
    }
    if (!moved) return;
    if (before)
        before->setFocus(Qt::OtherFocusReason);
    else if (QWidget* now = QApplication::focusWidget(); now && root->isAncestorOf(now))
        now->clearFocus();
}

// One look at `root` as it stands.
// With `focusWalk`, each button is also looked at while it holds the focus.
inline QList<Fault> faultsOf(QWidget* root, bool phoneWidth, bool focusWalk = false) {
    QList<Fault> faults;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    QSet<const QWidget*> squeezed;
    QSet<const QWidget*> aboveSqueezed;
    QSet<const QWidget*> outside;
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || widget->isWindow() || toolkitPart(widget) || insideItemView(widget, root)) continue;
        QWidget* parent = widget->parentWidget();
        // Squeezed: a layout gave less than the least the widget needs (a
        // scroll area scrolls to what it lacks).
        if (parent && !qobject_cast<QAbstractScrollArea*>(widget) && layoutHolds(parent->layout(), widget) &&
            widget->width() > 0 && widget->height() > 0) {
            const QSize least = leastSizeOf(widget);
            // Two pixels spare: a focused field's thicker border grows its
            // hint by one on each side while it keeps its place.
            if (widget->width() + 2 < least.width() || widget->height() + 2 < least.height()) {
                squeezed.insert(widget);
                for (const QWidget* w = parent; w && w != root->parentWidget(); w = w->parentWidget())
                    aboveSqueezed.insert(w);
            }
        }
    }
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || widget->isWindow() || toolkitPart(widget) || insideItemView(widget, root)) continue;
        QWidget* parent = widget->parentWidget();
        if (squeezed.contains(widget) && !aboveSqueezed.contains(widget)) {
            const QSize least = leastSizeOf(widget);
            QString detail = QStringLiteral("%1×%2 of %3×%4").arg(widget->width()).arg(widget->height())
                                 .arg(least.width()).arg(least.height());
            // A stack asks for the most any of its pages needs, shown or not.
            if (const auto* stack = qobject_cast<const QStackedWidget*>(widget)) {
                const auto narrowest = [](const QWidget* page) {
                    return page->minimumWidth() > 0 ? page->minimumWidth() : page->minimumSizeHint().width();
                };
                const QWidget* widest = nullptr;
                for (int i = 0; i < stack->count(); ++i)
                    if (!widest || narrowest(stack->widget(i)) > narrowest(widest)) widest = stack->widget(i);
                if (widest)
                    detail += QStringLiteral(" (the widest page %1%2, %3 wide)").arg(nameOf(widest))
                                  .arg(widest->isVisible() ? QString() : QStringLiteral(", hidden"))
                                  .arg(narrowest(widest));
            }
            faults.append({nameOf(widget), QStringLiteral("squeezed"), detail});
        }
        // Outside its parent, where no scroll reaches it (a scroll area's
        // content moves inside its viewport).
        if (widget != root && parent && !isViewport(parent) && widget->width() > 0 && widget->height() > 0 &&
            !outside.contains(parent)) {
            const QRect room = parent->rect().adjusted(-1, -1, 1, 1);
            if (!room.contains(widget->geometry())) {
                outside.insert(widget);
                const QRect g = widget->geometry();
                faults.append({nameOf(widget), QStringLiteral("outside its parent"),
                               QStringLiteral("at %1,%2 %3×%4 in %5 %6×%7")
                                   .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                                   .arg(nameOf(parent)).arg(parent->width()).arg(parent->height())});
            }
        }
        // Siblings of one layout on top of each other (in a squeezed parent
        // the squeeze is the fault).
        if (parent && parent->layout() && !squeezed.contains(parent) && widget->width() > 0 && widget->height() > 0) {
            const QLayout* own = layoutOf(parent->layout(), widget);
            if (own && !qobject_cast<const QStackedLayout*>(own)) {
                for (int i = 0; i < own->count(); ++i) {
                    QWidget* other = own->itemAt(i)->widget();
                    if (!other || other == widget || !other->isVisible() || other->width() <= 0 ||
                        other->height() <= 0 || other < widget)
                        continue;
                    const QRect both = widget->geometry() & other->geometry();
                    if (both.width() > 1 && both.height() > 1)
                        faults.append({nameOf(widget), QStringLiteral("overlaps"),
                                       QStringLiteral("%1 by %2×%3").arg(nameOf(other)).arg(both.width())
                                           .arg(both.height())});
                }
            }
        }
        // A scroll area's content larger than its view by more than its
        // scroll reaches (a strip that scrolls by its own arrows keeps its
        // bars hidden but their range set): the rest is cut off.
        if (auto* area = qobject_cast<QScrollArea*>(widget); area && area->widget() && area->widget()->isVisible()) {
            const QSize content = area->widget()->size();
            const QSize view = area->viewport()->size();
            const QScrollBar* across = area->horizontalScrollBar();
            const QScrollBar* down = area->verticalScrollBar();
            // A strip with both bars off (a tab strip, a row of chips with
            // arrows at its ends) is moved sideways by the wheel or its arrows.
            const bool barlessStrip = area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                                      area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
            // A page whose sideways bar is off cannot be scrolled sideways
            // at all, whatever range the bar was given.
            const bool noSideways = area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && !barlessStrip;
            const int sideways = noSideways ? 0 : across->maximum() - across->minimum();
            if ((!barlessStrip && content.width() > view.width() + sideways + 1) ||
                content.height() > view.height() + down->maximum() - down->minimum() + 1)
                faults.append({nameOf(widget), QStringLiteral("content cut off with no scroll"),
                               QStringLiteral("content %1×%2 in a view of %3×%4").arg(content.width())
                                   .arg(content.height()).arg(view.width()).arg(view.height())});
        }
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
            // A sideways scroll bar on a page at phone width.
            if (phoneWidth && !sidewaysStrip(area) && !qobject_cast<QAbstractItemView*>(area) &&
                scrolls(area, Qt::Horizontal))
                faults.append({nameOf(widget), QStringLiteral("sideways scroll bar at phone width"),
                               QStringLiteral("content %1 wide in %2")
                                   .arg(area->horizontalScrollBar()->maximum() + area->viewport()->width())
                                   .arg(area->viewport()->width())});
            // A scroll area inside another that scrolls the same way.
            for (QWidget* w = area->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
                auto* outer = qobject_cast<QAbstractScrollArea*>(w);
                if (!outer || !outer->isVisible()) continue;
                for (const Qt::Orientation way : {Qt::Vertical, Qt::Horizontal})
                    if (scrolls(area, way) && scrolls(outer, way))
                        faults.append({nameOf(widget), QStringLiteral("scroll area inside a scroll area"),
                                       QStringLiteral("%1 both scroll %2").arg(nameOf(outer))
                                           .arg(way == Qt::Vertical ? QStringLiteral("up and down")
                                                                    : QStringLiteral("sideways"))});
            }
        }
    }
    // What the widgets draw: icon glyphs their font lacks, texts cut short.
    const QString iconFamily = AppFonts::icons();
    const auto drawn = drawnTextsOf(root);
    const QSet<QWidget*> inTree(widgets.begin(), widgets.end());
    for (auto it = drawn.begin(); it != drawn.end(); ++it) {
        QWidget* widget = it.key();
        if (!inTree.contains(widget)) continue;
        for (const DrawnText& item : it.value()) {
            const bool icon = QFontInfo(item.font).family() == iconFamily;
            const QList<uint> points = item.text.toUcs4();
            for (const uint point : points) {
                const bool privateUse = point >= 0xE000 && point <= 0xF8FF;
                if (!icon && !privateUse) continue;
                if (point < 0x21) continue;
                if (!QRawFont::fromFont(item.font).supportsCharacter(point)) {
                    faults.append({nameOf(widget), QStringLiteral("glyph missing from its font"),
                                   QStringLiteral("U+%1 in %2").arg(point, 4, 16, QLatin1Char('0')).toUpper()
                                       .arg(QFontInfo(item.font).family())});
                    break;
                }
            }
            // Cut with an ellipsis by a widget given less room than it asks
            // for; a text that holds the ellipsis itself, and the cells of a
            // list, are meant so.
            if (!item.text.contains(QChar(0x2026)) || insideItemView(widget, root) || isViewport(widget)) continue;
            QString own;
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) own = button->text();
            else if (const auto* label = qobject_cast<const QLabel*>(widget)) own = label->text();
            if (own.contains(QChar(0x2026))) continue;
            if (widget->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) continue;
            if (widget->width() < widget->sizeHint().width())
                faults.append({nameOf(widget), QStringLiteral("text cut with an ellipsis"),
                               QStringLiteral("«%1» in %2 of %3").arg(item.text).arg(widget->width())
                                   .arg(widget->sizeHint().width())});
        }
    }
    // One picture of the root as the window shows it, for the colours behind
    // the texts.
    QWidget* top = root->window();
    const QImage shot = top->grab(QRect(root->mapTo(top, QPoint(0, 0)), root->size()))
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    const qsizetype before = faults.size();
    contrastFaultsOf(drawn, inTree, root, shot, faults);
    // For looking into a finding: the picture it was read from.
    if (const QString folder = qEnvironmentVariable("TOVINEL_SWEEP_SHOTS"); !folder.isEmpty() && faults.size() > before) {
        static int shots = 0;
        shot.save(QStringLiteral("%1/contrast-%2.png").arg(folder).arg(++shots, 3, 10, QLatin1Char('0')));
    }
    if (focusWalk) focusFaultsOf(drawn, widgets, root, faults);
    return faults;
}

// What tells one state of a page from another: the shown page of each
// stack it holds (its tabs and steps).
inline QString stateOf(QWidget* root) {
    QStringList parts;
    for (QStackedWidget* stack : root->findChildren<QStackedWidget*>())
        if (stack->isVisible() && stack->currentWidget())
            parts << QString::fromLatin1(stack->currentWidget()->metaObject()->className()) + QLatin1Char('#') +
                         stack->currentWidget()->objectName() + QLatin1Char('@') +
                         QString::number(stack->currentIndex());
    return parts.join(u',');
}

} // namespace LayoutAuditing

// Looks at each kind (and state) of page, dialog and menu once, in every
// size and theme, and keeps the faults, each once.
class LayoutAudit {
  public:
    struct Size {
        QSize size;
        bool phone;
    };
    static const QList<Size>& sizes() {
        static const QList<Size> list = {{{1280, 800}, false}, {{1024, 768}, false}, {{420, 800}, true}};
        return list;
    }

    explicit LayoutAudit(QWidget* window) : m_window(window) {}

    QStringList faults;
    // Told of each fault as it is found.
    std::function<void(const QString&)> found;
    qint64 spentMs = 0;
    int looks = 0;

    // `kind` names the page or dialog apart from its path (its class, and
    // the tile or mode it shows).
    void look(const QString& where, const QString& kind, QWidget* shown) {
        if (!shown) return;
        QWidget* body = shown;
        if (auto* dialog = qobject_cast<AppDialogWindow*>(shown)) body = dialog->card();
        const QString key = kind + QLatin1Char('|') + LayoutAuditing::stateOf(body);
        if (m_seen.contains(key) || m_statesOf[kind] >= kStatesPerKind) return;
        m_seen.insert(key);
        ++m_statesOf[kind];
        QElapsedTimer spent;
        spent.start();
        ++looks;
        const QPointer<QWidget> held = body;
        if (qobject_cast<QMenu*>(shown)) {
            // A menu stands on its own: it follows neither the window's size
            // nor (until it opens again) the theme.
            note(where, LayoutAuditing::faultsOf(shown, false), QStringLiteral("as opened"));
        } else {
            const QSize before = m_window->size();
            for (const bool dark : {false, true}) {
                AppTheme::setDarkMode(dark);
                for (const Size& size : sizes()) {
                    m_window->resize(size.size);
                    settle();
                    if (!held) break;
                    // The focus is walked in one theme: it changes sizes, not colours.
                    note(where, LayoutAuditing::faultsOf(held, size.phone, !dark),
                         QStringLiteral("%1×%2 %3").arg(size.size.width()).arg(size.size.height())
                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
                }
            }
            AppTheme::setDarkMode(false);
            m_window->resize(before);
            settle();
        }
        spentMs += spent.elapsed();
    }

  private:
    static constexpr int kStatesPerKind = 12;

    // Laid out, and each running animation (a card growing to its new size)
    // at its end: the look is at what the user sees once it stops. A page
    // that rebuilds a part when the theme or width changes does so from the
    // event loop, and the new part asks for its layout later again: the
    // passes go on until the windows stand still.
    void settle() {
        QByteArray before;
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            bool moved = false;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (!top->isVisible()) continue;
                for (QAbstractAnimation* animation : top->findChildren<QAbstractAnimation*>()) {
                    if (animation->state() != QAbstractAnimation::Running || animation->totalDuration() < 0 ||
                        animation->group())
                        continue;
                    animation->setCurrentTime(animation->totalDuration());
                    moved = true;
                }
            }
            const QByteArray now = standing();
            if (!moved && i > 0 && now == before) break;
            before = now;
        }
    }

    // Where each shown widget of the shown windows stands.
    static QByteArray standing() {
        QByteArray out;
        QDataStream stream(&out, QIODevice::WriteOnly);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (const QWidget* widget : top->findChildren<QWidget*>())
                if (widget->isVisible()) stream << quintptr(widget) << widget->geometry();
        }
        return out;
    }

    void note(const QString& where, const QList<LayoutAuditing::Fault>& seen, const QString& how) {
        for (const LayoutAuditing::Fault& fault : seen) {
            // Once per control and rule: the same fault in several sizes or
            // themes is named with the first.
            const QString key = where.section(QStringLiteral(" > "), 0, 0) + QLatin1Char('|') + fault.control +
                                QLatin1Char('|') + fault.rule;
            if (m_faultKeys.contains(key)) continue;
            m_faultKeys.insert(key);
            const QString line = where + QStringLiteral(" | ") + fault.control + QStringLiteral(" | ") + fault.rule +
                                 QStringLiteral(" | ") + fault.detail + QStringLiteral(" | ") + how;
            faults << line;
            if (found) found(line);
        }
    }

    QPointer<QWidget> m_window;
    QSet<QString> m_seen;
    QHash<QString, int> m_statesOf;
    QSet<QString> m_faultKeys;
};
