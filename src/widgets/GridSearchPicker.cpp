#include "widgets/GridSearchPicker.h"

#include "core/AmountText.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kMargin = 6;
constexpr int kGap = 6;
constexpr int kEdge = 8;

// The raised surface the panel is drawn on.
class PanelFrame final : public QWidget {
  public:
    explicit PanelFrame(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("gridSearchPanel"));
        setFocusPolicy(Qt::NoFocus);
        setLayoutDirection(Qt::RightToLeft);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const AppTheme& theme = AppTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(ElementStyle::withAlpha(theme.text(), 40));
        painter.setBrush(theme.surface());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};
} // namespace

GridSearchTile::GridSearchTile(QWidget* content, QColor accent, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_accent(accent), m_onTap(std::move(onTap)) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(content, 1);
}

void GridSearchTile::setLook(bool highlighted, bool outlined) {
    if (m_highlighted == highlighted && m_outlined == outlined) return;
    m_highlighted = highlighted;
    m_outlined = outlined;
    update();
}

void GridSearchTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_highlighted) {
        painter.setPen(m_accent);
        painter.setBrush(ElementStyle::withAlpha(m_accent, 45));
    } else if (m_outlined) {
        painter.setPen(ElementStyle::withAlpha(m_accent, 120));
        painter.setBrush(ElementStyle::withAlpha(m_accent, 20));
    } else if (m_hover) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ElementStyle::withAlpha(m_accent, 25));
    } else {
        return;
    }
    painter.drawRoundedRect(box, 6, 6);
}

void GridSearchTile::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (m_onTap) m_onTap();
}

void GridSearchTile::enterEvent(QEnterEvent*) {
    m_hover = true;
    update();
}

void GridSearchTile::leaveEvent(QEvent*) {
    m_hover = false;
    update();
}

GridSearchPicker::GridSearchPicker(QLineEdit* field, Options options)
    : QObject(field), m_field(field), m_fieldObject(field), m_options(std::move(options)) {
    m_outside.picker = this;
    field->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, [this] { open(true); });
}

GridSearchPicker::~GridSearchPicker() {
    if (m_watchingApp) qApp->removeEventFilter(&m_outside);
    delete m_panel.data();
}

void GridSearchPicker::setItems(std::vector<Json> items) {
    m_options.items = std::move(items);
    if (isOpen()) open(m_filtering);
}

void GridSearchPicker::setAccent(const QColor& accent) {
    m_options.accent = accent;
    if (isOpen()) build();
}

bool GridSearchPicker::isOpen() const {
    return m_panel && m_panel->isVisible();
}

QWidget* GridSearchPicker::panel() const {
    return m_panel;
}

QList<GridSearchTile*> GridSearchPicker::tiles() const {
    return m_tiles;
}

std::vector<Json> GridSearchPicker::filtered() const {
    const QString query = m_field ? AmountText::searchKey(m_field->text().trimmed()) : QString();
    if (!m_filtering || query.isEmpty()) return m_options.items;
    std::vector<Json> shown;
    for (const Json& item : m_options.items)
        if (AmountText::searchKey(m_options.searchTextOf(item)).contains(query)) shown.push_back(item);
    return shown;
}

bool GridSearchPicker::showsLabel() const {
    const QString text = m_field->text().trimmed();
    return std::any_of(m_options.items.begin(), m_options.items.end(),
                       [&](const Json& item) { return m_options.labelOf(item) == text; });
}

void GridSearchPicker::open(bool filtering) {
    if (!m_field || !m_field->window()) return;
    m_filtering = filtering;
    m_shown = filtered();
    if (filtering) {
        m_highlight = m_shown.empty() ? std::nullopt : std::optional<int>(0);
    } else {
        m_highlight.reset();
        const QString text = m_field->text().trimmed();
        for (size_t i = 0; i < m_shown.size(); ++i)
            if (m_options.labelOf(m_shown[i]) == text) {
                m_highlight = int(i);
                break;
            }
    }
    if (!m_panel) {
        m_panel = new PanelFrame(m_field->window());
        connect(m_field, &QObject::destroyed, m_panel, &QObject::deleteLater);
    }
    build();
    m_panel->show();
    m_panel->raise();
    if (!m_watchingApp) {
        qApp->installEventFilter(&m_outside);
        m_watchingApp = true;
    }
    QTimer::singleShot(0, this, [this] { scrollToHighlight(); });
}

void GridSearchPicker::close() {
    if (!isOpen()) return;
    m_panel->hide();
    m_highlight.reset();
    if (m_watchingApp) {
        qApp->removeEventFilter(&m_outside);
        m_watchingApp = false;
    }
}

void GridSearchPicker::pick(const Json& item) {
    const Json picked = item;
    if (m_field) {
        m_field->setText(m_options.labelOf(picked));
        m_field->setCursorPosition(int(m_field->text().size()));
    }
    close();
    if (m_options.onSelected) m_options.onSelected(picked);
}

void GridSearchPicker::createNew() {
    close();
    if (m_options.onCreateNew) m_options.onCreateNew();
}

void GridSearchPicker::submit() {
    if (!isOpen() && !showsLabel()) {
        open(false);
        if (!m_highlight && !m_shown.empty() && m_field->text().isEmpty()) setHighlight(0);
        return;
    }
    if (isOpen() && m_highlight == kCreateTile) {
        createNew();
        return;
    }
    if (isOpen() && m_highlight && *m_highlight >= 0 && *m_highlight < int(m_shown.size())) {
        pick(m_shown[size_t(*m_highlight)]);
        return;
    }
    close();
    if (m_options.onSelected) m_options.onSelected(std::nullopt);
}

void GridSearchPicker::moveRow(int step) {
    const int n = int(m_shown.size());
    const int c = m_columns;
    std::optional<int> next = m_highlight;
    // Without a create-new tile the first row is as high as the highlight goes.
    const std::optional<int> top = offersCreate() ? std::optional<int>(kCreateTile)
                                   : n > 0        ? std::optional<int>(0)
                                                  : std::nullopt;
    if (step > 0) {
        if (!m_highlight) next = top;
        else if (*m_highlight == kCreateTile) next = n > 0 ? 0 : kCreateTile;
        else if (*m_highlight + c < n) next = *m_highlight + c;
    } else {
        if (!m_highlight) next = top;
        else if (*m_highlight < c) next = offersCreate() ? std::optional<int>(kCreateTile) : m_highlight;
        else next = *m_highlight - c;
    }
    setHighlight(next);
}

void GridSearchPicker::moveColumn(int step) {
    if (!m_highlight || *m_highlight < 0) return;
    const int h = *m_highlight;
    const int target = h + step;
    if (target < 0 || target >= int(m_shown.size()) || target / m_columns != h / m_columns) return;
    setHighlight(target);
}

void GridSearchPicker::setHighlight(std::optional<int> highlight) {
    m_highlight = highlight;
    repaintTiles();
    QTimer::singleShot(0, this, [this] { scrollToHighlight(); });
}

GridSearchPicker::Placement GridSearchPicker::placement(const QRect& field, const QSize& overlay, int shown,
                                                       bool withCreate) {
    Placement out;
    const int width = std::max(field.width(), std::min(overlay.width() - 2 * kEdge, kMaxWidth));
    out.columns = std::clamp(width / kColumnWidth, 1, 2);
    const int rows = (shown + out.columns - 1) / out.columns;
    const int content = (shown == 0 ? 44 : rows * kRowHeight) + (withCreate ? kCreateHeight + kGap : 0) + 2 * kMargin;
    const int fieldBottom = field.y() + field.height();
    const int roomBelow = overlay.height() - fieldBottom - kEdge;
    const int roomAbove = field.y() - kEdge;
    out.above = !(roomBelow >= content || roomBelow >= roomAbove);
    const int height = std::min(content, std::max(out.above ? roomAbove : roomBelow, kMinHeight));
    const int fieldRight = field.x() + field.width();
    const int left = std::clamp(fieldRight - width, kEdge, std::max(overlay.width() - kEdge - width, kEdge));
    const int top = out.above ? field.y() - 2 - height : fieldBottom + 2;
    out.geometry = QRect(left, top, width, height);
    return out;
}

void GridSearchPicker::build() {
    if (!m_panel) return;
    QWidget* window = m_panel->parentWidget();
    const QRect box(m_field->mapTo(window, QPoint(0, 0)), m_field->size());
    const Placement where = placement(box, window->size(), int(m_shown.size()), offersCreate());
    m_columns = where.columns;
    m_panel->setGeometry(where.geometry);

    delete m_panel->layout();
    for (QWidget* child : m_panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    m_tiles.clear();

    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kGap);

    if (offersCreate()) {
    auto* createContent = new QWidget;
    auto* createRow = new QHBoxLayout(createContent);
    createRow->setContentsMargins(0, 0, 0, 0);
    createRow->setSpacing(6);
    createRow->addStretch(1);
    if (m_options.createIcon) {
        auto* icon = new QLabel(ElementStyle::glyph(m_options.createIcon));
        icon->setFont(ElementStyle::iconFont(18));
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(m_options.accent.name(QColor::HexArgb)));
        createRow->addWidget(icon);
    }
    auto* createText = new QLabel(m_options.createLabel);
    createText->setTextFormat(Qt::PlainText);
    createText->setFont(ElementStyle::font(13, QFont::DemiBold));
    createText->setStyleSheet(QStringLiteral("color: %1;").arg(m_options.accent.name(QColor::HexArgb)));
    createRow->addWidget(createText);
    createRow->addStretch(1);
    auto* create = new GridSearchTile(createContent, m_options.accent, [this] { createNew(); });
    create->setObjectName(QStringLiteral("gridSearchCreate"));
    create->setFixedHeight(kCreateHeight);
    column->addWidget(create);
    m_tiles << create;
    }

    m_scroll = new QScrollArea;
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* grid = new QWidget;
    grid->setAutoFillBackground(false);
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setHorizontalSpacing(kGap);
    cells->setVerticalSpacing(0);
    if (m_shown.empty()) {
        auto* none = new QLabel(QStringLiteral("موردی یافت نشد"));
        none->setObjectName(QStringLiteral("gridSearchNone"));
        none->setFont(ElementStyle::font(12));
        none->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
        none->setAlignment(Qt::AlignCenter);
        none->setFixedHeight(44);
        cells->addWidget(none, 0, 0);
    }
    for (size_t i = 0; i < m_shown.size(); ++i) {
        const Json item = m_shown[i];
        QWidget* content = m_options.cellBuilder ? m_options.cellBuilder(item) : nullptr;
        if (!content) {
            auto* plain = new QLabel(m_options.labelOf(item));
            plain->setTextFormat(Qt::PlainText);
            content = plain;
        }
        auto* holder = new QWidget;
        holder->setFixedHeight(kRowHeight);
        auto* pad = new QVBoxLayout(holder);
        pad->setContentsMargins(0, 1, 0, 1);
        auto* tile = new GridSearchTile(content, m_options.accent, [this, item] { pick(item); });
        pad->addWidget(tile);
        cells->addWidget(holder, int(i) / m_columns, int(i) % m_columns);
        m_tiles << tile;
    }
    for (int c = 0; c < m_columns; ++c) cells->setColumnStretch(c, 1);
    cells->setRowStretch(cells->rowCount(), 1);
    m_scroll->setWidget(grid);
    column->addWidget(m_scroll, 1);
    for (QWidget* w : m_panel->findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
    repaintTiles();
}

void GridSearchPicker::repaintTiles() {
    const int offset = offersCreate() ? 1 : 0; // the create-new tile comes first
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int index = i - offset;
        const bool highlighted = m_highlight && *m_highlight == index;
        m_tiles[i]->setLook(highlighted, index == kCreateTile && !highlighted);
    }
}

void GridSearchPicker::scrollToHighlight() {
    if (!m_highlight || *m_highlight < 0 || !m_scroll || !isOpen()) return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int top = (*m_highlight / m_columns) * kRowHeight;
    const int visible = m_scroll->viewport()->height();
    if (top < bar->value()) bar->setValue(top);
    else if (top + kRowHeight > bar->value() + visible) bar->setValue(top + kRowHeight - visible);
}

bool GridSearchPicker::onKey(QKeyEvent* key) {
    const bool open = isOpen();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held Enter must not pick and then confirm the next field.
        if (!key->isAutoRepeat()) submit();
        return true;
    case Qt::Key_Down:
        if (!open) {
            this->open(false);
            setHighlight(offersCreate() ? std::optional<int>(kCreateTile)
                                        : m_shown.empty() ? std::nullopt : std::optional<int>(0));
        } else {
            moveRow(+1);
        }
        return true;
    case Qt::Key_Escape:
        if (!open) return false;
        close();
        return true;
    case Qt::Key_Up:
        if (!open) return false;
        moveRow(-1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!open || !m_highlight || *m_highlight < 0) return false;
        // The grid runs right to left: the next index lies to the left.
        moveColumn(key->key() == Qt::Key_Left ? +1 : -1);
        return true;
    default:
        return false;
    }
}

bool GridSearchPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_fieldObject) {
        // The field's last events come while it is being destroyed.
        if (!qobject_cast<QLineEdit*>(watched)) {
            close();
            return false;
        }
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // Keys the picker answers must reach it before any shortcut.
            auto* key = static_cast<QKeyEvent*>(event);
            const bool mine = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                              (isOpen() && key->key() == Qt::Key_Escape);
            if (mine) event->accept();
            return false;
        }
        case QEvent::KeyPress:
            return onKey(static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
            if (isOpen()) close();
            else open(false);
            return false;
        case QEvent::FocusOut:
            close();
            return false;
        default:
            return false;
        }
    }
    return false;
}

bool GridSearchPicker::OutsideTaps::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press && watched->isWidgetType() && picker->isOpen()) {
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* panel = picker->m_panel;
        const bool inside = watched == picker->m_fieldObject || widget == panel || panel->isAncestorOf(widget);
        if (!inside) picker->close();
    }
    return false;
}

#include "moc_GridSearchPicker.cpp"
