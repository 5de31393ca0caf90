// A keyboard-driven search over a list of records, attached to a text field
// the caller owns: a floating panel under (or above) the field shows the
// records as a grid of one or two columns under a create-new tile. Typing
// filters, the arrow keys move a highlight through the grid (right to left),
// Enter takes it. The panel is a child of the window laid over the page and
// never takes the focus, so typing stays in the field.
#pragma once

#include "container/Json.h"

#include <QColor>
#include <QObject>
#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QWidget;
class GridSearchTile;

class GridSearchPicker final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 46;
    static constexpr int kCreateHeight = 40;
    static constexpr int kColumnWidth = 220;
    static constexpr int kMaxWidth = 640;
    static constexpr int kMinHeight = 120;
    static constexpr int kCreateTile = -1; // the highlight of the create-new tile

    struct Options {
        std::vector<Json> items{};
        std::function<QString(const Json&)> labelOf{};      // written into the field when picked
        std::function<QString(const Json&)> searchTextOf{}; // the typed text is looked for in it
        std::function<QWidget*(const Json&)> cellBuilder{}; // a tile's content; without: the label
        QString createLabel{};
        char32_t createIcon = 0;
        std::function<void()> onCreateNew{};                          // the panel is closed first
        std::function<void(const std::optional<Json>&)> onSelected{}; // none: Enter without a pick
        QColor accent = QColor(0xFF00897B);
    };

    GridSearchPicker(QLineEdit* field, Options options);
    ~GridSearchPicker() override;

    void setItems(std::vector<Json> items);
    void setAccent(const QColor& accent);
    QLineEdit* field() const { return m_field; }

    bool isOpen() const;
    bool filtering() const { return m_filtering; }
    // Nothing, the create-new tile (kCreateTile) or an index of the shown list.
    std::optional<int> highlight() const { return m_highlight; }
    int columns() const { return m_columns; }
    // The items the panel shows now, in order.
    std::vector<Json> filtered() const;
    // The panel (null until first opened) and its tiles: the create-new tile
    // first (when offered), then one per shown item.
    QWidget* panel() const;
    QList<GridSearchTile*> tiles() const;

    void open(bool filtering);
    void close();
    void pick(const Json& item);
    void createNew();
    void submit();
    void moveRow(int step);
    void moveColumn(int step);

    // Where the panel stands for a field box inside an overlay of a size,
    // with n items shown.
    struct Placement {
        QRect geometry;
        int columns = 1;
        bool above = false;
    };
    static Placement placement(const QRect& field, const QSize& overlay, int shown, bool withCreate = true);
    // Whether the panel offers the create-new tile (only with an action).
    bool offersCreate() const { return bool(m_options.onCreateNew); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool onKey(QKeyEvent* key);
    bool showsLabel() const;
    void build();
    void place();
    void repaintTiles();
    void scrollToHighlight();
    void setHighlight(std::optional<int> highlight);

    QPointer<QLineEdit> m_field;
    // The field as an object, for matching events: while the field is being
    // destroyed it is no longer a line edit, and `m_field` may not be read.
    const QObject* m_fieldObject = nullptr;
    Options m_options;
    bool m_filtering = false;
    std::optional<int> m_highlight;
    int m_columns = 1;
    std::vector<Json> m_shown;
    QPointer<QWidget> m_panel;
    QScrollArea* m_scroll = nullptr;
    QList<GridSearchTile*> m_tiles;
    bool m_watchingApp = false;
    // Closes the panel on a click beside the field and the panel.
    struct OutsideTaps final : QObject {
        GridSearchPicker* picker = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override;
    } m_outside;
};

// One tile of the panel: highlighted, outlined (the create-new tile) or
// plain; it never takes the focus.
class GridSearchTile final : public QWidget {
    Q_OBJECT
  public:
    GridSearchTile(QWidget* content, QColor accent, std::function<void()> onTap, QWidget* parent = nullptr);
    void setLook(bool highlighted, bool outlined);
    bool isHighlighted() const { return m_highlighted; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QColor m_accent;
    std::function<void()> m_onTap;
    bool m_highlighted = false;
    bool m_outlined = false;
    bool m_hover = false;
};
