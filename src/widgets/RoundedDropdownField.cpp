#include "widgets/RoundedDropdownField.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/ThemeRules.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {
constexpr char32_t kArrowGlyph = Glyphs::arrowDropDown;
constexpr qreal kIconSize = 20;
constexpr qreal kArrowSize = 24;
constexpr int kIconBox = 40;  // the start of the field, around the icon
constexpr int kArrowBox = 36; // its end, around the arrow
constexpr qreal kTextSize = 14;
constexpr qreal kFloatingSize = 12;
constexpr qreal kHelperSize = 12;
constexpr int kHelperGap = 4;
constexpr int kHelperPadX = 12;
constexpr int kMenuItemHeight = 40;
constexpr int kMenuMaxRows = 8;

// The opened menu: the entries' labels centred, right to left, cut with an
// ellipsis. Escape closes it; a click beside it too.
class DropdownMenu final : public QFrame {
public:
    DropdownMenu(QWidget* owner, const QList<RoundedDropdownField::Choice>& choices, int current, int width)
        : QFrame(owner, Qt::Popup), list(new QListWidget(this)) {
        setAttribute(Qt::WA_DeleteOnClose);
        setLayoutDirection(Qt::RightToLeft);
        setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(list);
        list->setFrameShape(QFrame::NoFrame);
        list->setTextElideMode(Qt::ElideRight);
        list->setUniformItemSizes(true);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setFont(ElementStyle::font(kTextSize));
        // The frame's width comes from the style; the frame already keeps the
        // list inside it.
        const int frame = frameWidth();
        layout->setContentsMargins(0, 0, 0, 0);
        for (const auto& choice : choices) {
            auto* item = new QListWidgetItem(choice.first, list);
            item->setTextAlignment(Qt::AlignCenter);
            item->setSizeHint(QSize(width - 2 * frame, kMenuItemHeight));
        }
        list->setCurrentRow(current >= 0 ? current : 0);
        const int rows = std::clamp(int(choices.size()), 1, kMenuMaxRows);
        // Up to the most rows the menu shows, every entry stands in it: no
        // scroll bar.
        if (choices.size() <= kMenuMaxRows) list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedSize(width, rows * kMenuItemHeight + 2 * frame);
    }

    QListWidget* list;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QFrame::keyPressEvent(event);
    }
};
} // namespace

RoundedDropdownField::RoundedDropdownField(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setLayoutDirection(Qt::RightToLeft);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setEnabled(bool(options_.onChanged));
    if (!options_.colour.isValid()) options_.colour = AppTheme::current().primary();
    if (!options_.label.isEmpty()) setAccessibleName(options_.label);
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

void RoundedDropdownField::setValue(const QVariant& value) {
    options_.value = value;
    update();
}

QString RoundedDropdownField::selectedLabel() const {
    if (!options_.value.isValid()) return {};
    for (const Choice& choice : options_.choices)
        if (choice.second == options_.value) return choice.first;
    return {};
}

bool RoundedDropdownField::labelFloats() const {
    return !selectedLabel().isEmpty();
}

int RoundedDropdownField::menuWidth() const {
    const int offered = width();
    return offered > 0 ? std::min(offered, options_.menuMaxWidth) : options_.menuMaxWidth;
}

void RoundedDropdownField::openMenu() {
    if (menuList() || !isEnabled() || options_.choices.isEmpty()) return;
    int current = -1;
    for (qsizetype i = 0; i < options_.choices.size(); ++i)
        if (options_.value.isValid() && options_.choices[i].second == options_.value) current = int(i);
    auto* menu = new DropdownMenu(this, options_.choices, current, menuWidth());
    menu_ = menu;
    // Under the field, its start edge on the field's.
    const QRect box = boxRect().toAlignedRect();
    const int x = layoutDirection() == Qt::RightToLeft ? box.right() + 1 - menu->width() : box.left();
    QPoint at = mapToGlobal(QPoint(x, box.bottom() + 2));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + menu->height() > area.bottom())
            at.setY(mapToGlobal(box.topLeft()).y() - menu->height() - 2);
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - menu->width())));
    }
    menu->move(at);
    auto chooseOnce = [this, menu](const QModelIndex& index) {
        if (menu_ != menu) return;
        choose(index.row());
    };
    connect(menu->list, &QListWidget::clicked, this, chooseOnce);
    connect(menu->list, &QListWidget::activated, this, chooseOnce);
    connect(menu, &QObject::destroyed, this, qOverload<>(&QWidget::update));
    menu->show();
    menu->list->setFocus(Qt::PopupFocusReason);
    update();
}

QListWidget* RoundedDropdownField::menuList() const {
    // A closed menu is deleted later.
    auto* menu = static_cast<DropdownMenu*>(menu_.data());
    return menu && menu->isVisible() ? menu->list : nullptr;
}

void RoundedDropdownField::choose(int row) {
    if (menu_) menu_->close();
    if (row < 0 || row >= options_.choices.size()) return;
    options_.value = options_.choices[row].second;
    setFocus(Qt::PopupFocusReason);
    update();
    if (options_.onChanged) options_.onChanged(options_.value);
}

QRectF RoundedDropdownField::boxRect() const {
    return QRectF(0, labelOverhang, width(), boxHeight);
}

QRectF RoundedDropdownField::textRect() const {
    const QRectF box = boxRect();
    // Without an icon the text takes its room too.
    const int start = options_.icon ? kIconBox : kHelperPadX;
    return QRectF(box.left() + start, box.top(), box.width() - start - kArrowBox, box.height());
}

QString RoundedDropdownField::shownLabel() const {
    return QFontMetrics(ElementStyle::font(kTextSize, QFont::DemiBold))
        .elidedText(selectedLabel(), Qt::ElideRight, int(textRect().width()));
}

QStringList RoundedDropdownField::helperLines(int width) const {
    QStringList lines;
    if (options_.helperText.isEmpty()) return lines;
    const QFont font = ElementStyle::font(kHelperSize);
    const qreal lineWidth = std::max(1, width - 2 * kHelperPadX);
    QTextLayout layout(options_.helperText, font);
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        if (lines.size() == 1) {
            // The rest of the text on the second line, cut when it is longer.
            const QString rest = options_.helperText.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, int(lineWidth));
            break;
        }
        lines << options_.helperText.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int RoundedDropdownField::heightForWidth(int width) const {
    const qsizetype lines = helperLines(width).size();
    if (lines == 0) return labelOverhang + boxHeight;
    return labelOverhang + boxHeight + kHelperGap +
           int(lines) * QFontMetrics(ElementStyle::font(kHelperSize)).height();
}

QSize RoundedDropdownField::sizeHint() const {
    const QFontMetrics selected(ElementStyle::font(kTextSize, QFont::DemiBold));
    const QFontMetrics plain(ElementStyle::font(kTextSize));
    int text = plain.horizontalAdvance(options_.label) + 12 + plain.horizontalAdvance(options_.hint);
    for (const Choice& choice : options_.choices)
        text = std::max(text, selected.horizontalAdvance(choice.first));
    const int width = std::clamp(kIconBox + kArrowBox + text + 16, 160, 480);
    return {width, heightForWidth(width)};
}

QSize RoundedDropdownField::minimumSizeHint() const {
    return {kIconBox + kArrowBox + 40, heightForWidth(kIconBox + kArrowBox + 40)};
}

void RoundedDropdownField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::current();
    const bool focused = hasFocus() || menuList();
    const bool enabled = isEnabled();
    const Qt::LayoutDirection direction = layoutDirection();
    const QColor colour = enabled ? options_.colour : ElementStyle::withAlpha(options_.colour, 97);
    const QColor labelColour = focused ? colour : (enabled ? theme.onSurfaceVariant() : theme.disabledText());
    const QRectF box = boxRect();
    auto visual = [&](const QRectF& logical) {
        return QRectF(QStyle::visualRect(direction, rect(), logical.toAlignedRect()));
    };

    // The floating label interrupts the outline at the start of its top edge.
    const QString selected = selectedLabel();
    const QFont floatingFont = ElementStyle::font(kFloatingSize);
    QRectF floatingBox;
    if (!selected.isEmpty() && !options_.label.isEmpty()) {
        const QFontMetricsF metrics(floatingFont);
        const qreal w = std::min(metrics.horizontalAdvance(options_.label), box.width() - 40);
        floatingBox =
            visual(QRectF(box.left() + 12, box.top() - metrics.height() / 2, w + 8, metrics.height()));
    }

    painter.save();
    if (floatingBox.isValid()) {
        QPainterPath clip;
        clip.addRect(rect());
        QPainterPath gap;
        gap.addRect(floatingBox);
        painter.setClipPath(clip.subtracted(gap));
    }
    const qreal penWidth = focused ? 2.0 : 1.0;
    const QColor outline = focused ? colour : QColor::fromRgba(Database::grey600);
    painter.setPen(QPen(enabled ? outline : ElementStyle::withAlpha(outline, 97), penWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = penWidth / 2;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();

    if (floatingBox.isValid()) {
        painter.setFont(floatingFont);
        painter.setPen(Database::textInk(labelColour));
        painter.drawText(floatingBox, Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetrics(floatingFont)
                             .elidedText(options_.label, Qt::ElideRight, int(floatingBox.width()) - 8));
    }

    if (options_.icon)
        ElementStyle::drawGlyph(painter,
                                visual(QRectF(box.left() + 4, box.top(), kIconBox - 4, box.height())),
                                options_.icon, kIconSize, colour);
    ElementStyle::drawGlyph(painter,
                            visual(QRectF(box.right() - kArrowBox, box.top(), kArrowBox - 4, box.height())),
                            kArrowGlyph, kArrowSize, colour);

    QRectF text = textRect();
    const QColor textColour = enabled ? theme.text() : theme.disabledText();
    if (!selected.isEmpty()) {
        const QFont font = ElementStyle::font(kTextSize, QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(textColour);
        painter.drawText(visual(text), Qt::AlignCenter | Qt::TextSingleLine, shownLabel());
    } else {
        const QFont font = ElementStyle::font(kTextSize);
        const QFontMetrics metrics(font);
        painter.setFont(font);
        if (!options_.label.isEmpty()) {
            // The label rests inside at the start; the hint is centred in the rest.
            const int w = std::min(metrics.horizontalAdvance(options_.label), int(text.width() / 2));
            const QRectF labelBox(text.left(), text.top(), w, text.height());
            painter.setPen(labelColour);
            painter.drawText(visual(labelBox), Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine,
                             metrics.elidedText(options_.label, Qt::ElideRight, w));
            text.setLeft(labelBox.right() + 8);
        }
        if (!options_.hint.isEmpty()) {
            // Grey 500 does not read at 4.5 : 1 on the light theme's page.
            painter.setPen(Database::mutedText());
            painter.drawText(visual(text), Qt::AlignCenter | Qt::TextSingleLine,
                             metrics.elidedText(options_.hint, Qt::ElideRight, int(text.width())));
        }
    }

    const QStringList helper = helperLines(width());
    if (!helper.isEmpty()) {
        const QFont font = ElementStyle::font(kHelperSize);
        const int lineHeight = QFontMetrics(font).height();
        painter.setFont(font);
        painter.setPen(enabled ? Database::mutedText() : theme.disabledText());
        qreal y = box.bottom() + kHelperGap;
        for (const QString& line : helper) {
            const QRectF lineBox(kHelperPadX, y, width() - 2 * kHelperPadX, lineHeight);
            painter.drawText(lineBox,
                             Qt::AlignVCenter | Qt::TextSingleLine |
                                 QStyle::visualAlignment(direction, Qt::AlignLeft),
                             line);
            y += lineHeight;
        }
    }
}

void RoundedDropdownField::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && boxRect().contains(event->position())) {
        openMenu();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RoundedDropdownField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
        openMenu();
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (event->modifiers() & Qt::AltModifier) {
            openMenu();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void RoundedDropdownField::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void RoundedDropdownField::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

#include "moc_RoundedDropdownField.cpp"
