// The arrangements of the home sections ("list", "ttb", "btt"), the elements
// they are built from (tile card, table row, header button), the width rules
// they share with the stacked arrangement (laid out by widgets/WrapLayout
// under a width rule).
#pragma once

#include "home/HomeButton.h"
#include "home/HomeTiles.h"

#include <QAbstractButton>
#include <QLayout>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace HomeWidths {
// Width of one tile (spacing 12) or of one section column (spacing 18).
qreal homeTileWidth(qreal maxWidth, qreal spacing = 12);
// Section cards of the table arrangement: how many per run, and their width.
struct TableColumns {
    int count;
    qreal width;
};
TableColumns tableColumns(qreal width);
} // namespace HomeWidths

// A tile: a rounded card in the tile's colour or gradient with its icon box
// and title; it lifts and brightens while hovered or focused (over 170 ms).
class HomeTileCard final : public HomeButton {
    Q_OBJECT
  public:
    explicit HomeTileCard(const HomeTileData& tile, QWidget* parent = nullptr);
    const HomeTileData& tile() const { return tile_; }
    QSize sizeHint() const override { return {185, 112}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return 112; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    HomeTileData tile_;
};

// The rounded button of the home header: a box around its content, tinted
// amber while hovered or focused.
class HeaderButton final : public HomeButton {
    Q_OBJECT
  public:
    HeaderButton(QWidget* content, std::function<void()> action, const QString& tooltip,
                 std::optional<int> width = std::nullopt, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }
    qreal tint() const { return highlight(); } // 0 … 1 over 140 ms
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* content_;
    std::optional<int> width_;
};

// One tile as a row of a section card of the table arrangement; the last of
// hover and focus lights it, and its chevron fades in over 150 ms.
class HomeTableRow final : public HomeButton {
    Q_OBJECT
  public:
    HomeTableRow(const HomeTileData& tile, bool odd, QWidget* parent = nullptr);
    const HomeTileData& tile() const { return tile_; }
    qreal chevronOpacity() const { return 0.35 + 0.65 * highlight(); }
    QSize sizeHint() const override { return {220, 46}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    HomeTileData tile_;
    bool odd_;
};

// "list": one table card per section, one row per tile.
class HomeTableLayout final : public QWidget {
    Q_OBJECT
  public:
    explicit HomeTableLayout(const QList<HomeSectionData>& sections, QWidget* parent = nullptr);
};

// "ttb": one column per section, its tiles stacked under its name.
class HomeColumnsLayout final : public QWidget {
    Q_OBJECT
  public:
    explicit HomeColumnsLayout(const QList<HomeSectionData>& sections, QWidget* parent = nullptr);
};

class HomeDockIcon;

// "btt": a dock at the bottom of the page, one icon per section; the section's
// tiles rise above it on hover or click. It lies over the whole page and lets
// the pointer through wherever it draws nothing.
class HomeDock final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kCloseDelayMs = 220;
    static constexpr int kPanelWidth = 209;

    explicit HomeDock(const QList<HomeSectionData>& sections, QWidget* parent = nullptr);
    ~HomeDock() override;

    // The state, for tests and for drawing.
    std::optional<int> openIndex() const { return openIndex_; }
    bool pinned() const { return pinned_; }
    std::optional<int> hoveredIndex() const { return hoveredIndex_; }
    std::optional<int> shownIndex() const { return shownIndex_; }
    QTimer* closeTimer() const { return closeTimer_; }
    QVariantAnimation* panelAnimation() const { return panel_; }
    // The magnification of icon i for the hovered icon.
    static qreal scaleFor(int index, std::optional<int> hovered);
    qreal scaleOf(int index) const { return scaleFor(index, hoveredIndex_); }
    // The left edge of the panel over a centre c in a dock w wide.
    static qreal panelLeft(qreal centre, qreal width);
    HomeDockIcon* icon(int index) const { return icons_.value(index); }
    QWidget* panel() const { return panelWidget_; }
    QWidget* bar() const { return barFrame_; }
    int sectionCount() const { return int(sections_.size()); }

    void _openByHover(int index);
    void _toggle(int index);
    void _show(int index);
    void close();
    void _leave();
    void _keepOpen();
    qreal _iconCentre(int index) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void closeTimerFired();
    void rebuildPanel();
    void placeBar();
    void placePanel();
    void updateMask();
    void updateIcons();

    QList<HomeSectionData> sections_;
    std::optional<int> openIndex_;
    bool pinned_ = false;
    std::optional<int> hoveredIndex_;
    std::optional<int> shownIndex_;
    QTimer* closeTimer_;
    QVariantAnimation* panel_;
    QWidget* barFrame_ = nullptr;
    QScrollArea* barScroll_ = nullptr;
    QList<HomeDockIcon*> icons_;
    QWidget* panelWidget_ = nullptr;
    QGraphicsOpacityEffect* panelFade_ = nullptr;
    QScrollArea* panelScroll_ = nullptr;
    std::optional<int> panelBuiltFor_;
};

// One section's icon in the dock.
class HomeDockIcon final : public HomeButton {
    Q_OBJECT
  public:
    HomeDockIcon(const HomeSectionData& section, QWidget* parent = nullptr);
    void setScale(qreal scale);
    qreal targetScale() const { return target_; }
    void setOpen(bool open);
    bool isOpenDot() const { return open_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor colour_;
    char32_t glyph_;
    qreal shown_ = 1.0;
    qreal target_ = 1.0;
    bool open_ = false;
    QVariantAnimation* size_;
};
