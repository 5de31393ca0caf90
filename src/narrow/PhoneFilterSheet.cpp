// The narrow invoice list's filter sheet: its choice chips, placed over
// the page and dismissed by a tap outside or Escape.
#include "narrow/FactorListPhoneLayout.h"
#include "narrow/FactorListPhoneParts.h"

#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "invoice/MoneyUnits.h"
#include "narrow/PhoneElements.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/WrapLayout.h"
#include "widgets/ViewerAllowed.h"

#include <QAbstractListModel>
#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// --- The filter sheet ------------------------------------------------------

namespace {

QPushButton* choiceChip(const PhoneChoice& choice, const QColor& accent) {
    auto* chip = new QPushButton;
    chip->setObjectName(QStringLiteral("phoneChoice"));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setText(choice.label);
    chip->setProperty("selected", choice.selected);
    QFont font = ElementStyle::font(13, choice.selected ? 600 : 400);
    chip->setFont(font);
    const QColor ink = choice.selected ? accent : AppTheme::current().text();
    chip->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 16px;"
                       " padding: 6px 14px; color: %3; }")
            .arg(choice.selected ? rgbaWholeAlpha(tint(accent, 36)) : QStringLiteral("transparent"),
                 choice.selected ? accent.name() : rgbaWholeAlpha(lineTone()), ink.name()));
    if (choice.icon) {
        chip->setIcon(ElementStyle::glyphIcon(*choice.icon, ink, 16));
        chip->setLayoutDirection(Qt::LeftToRight); // icon after the label, read from the right
    }
    return chip;
}

} // namespace

PhoneFilterSheet::PhoneFilterSheet(FactorListPhoneLayout& layout, QWidget* page)
    : QWidget(page), m_layout(layout) {
    setObjectName(QStringLiteral("phoneFilterSheet"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("phoneSheetPanel"));
    m_panel->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(8);
    m_handle = new QWidget;
    m_handle->setObjectName(QStringLiteral("phoneSheetHandle"));
    m_handle->setFixedHeight(20);
    m_handle->setCursor(Qt::SizeVerCursor);
    auto* handleRow = new QHBoxLayout(m_handle);
    handleRow->setContentsMargins(0, 8, 0, 8);
    auto* bar = new QFrame;
    bar->setFixedSize(36, 4);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                           .arg(rgbaWholeAlpha(ElementStyle::withAlpha(muted(), 110))));
    handleRow->addWidget(bar, 0, Qt::AlignCenter);
    m_handle->installEventFilter(this);
    column->addWidget(m_handle);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_content = new QWidget;
    new QVBoxLayout(m_content);
    scroll->setWidget(m_content);
    column->addWidget(scroll, 1);
    page->installEventFilter(this);
    redraw();
    place();
}

void PhoneFilterSheet::redraw() {
    const QColor accent = m_layout._accent();
    m_panel->setStyleSheet(QStringLiteral("#phoneSheetPanel { background: %1; border-top-left-radius: 18px;"
                                          " border-top-right-radius: 18px; }")
                               .arg(AppTheme::current().surface().name()));
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    PageKit::clearLayout(column);
    m_chips.clear();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const auto section = [&](const QString& title, const std::vector<PhoneChoice>& choices,
                             const char* name) {
        auto* heading = new QLabel(title);
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(ElementStyle::font(14, 700));
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
        column->addWidget(heading);
        auto* wrap = new QWidget;
        wrap->setObjectName(QString::fromLatin1(name));
        auto* flow = new WrapLayout(wrap, 8, 8);
        for (const PhoneChoice& choice : choices) {
            QPushButton* chip = choiceChip(choice, accent);
            m_chips << chip;
            // The host changes its state, then the sheet asks for both lists again.
            connect(chip, &QPushButton::clicked, this, [this, tap = choice.onTap] {
                if (tap) tap();
                redraw();
            });
            flow->addWidget(chip);
        }
        column->addWidget(wrap);
    };
    section(QStringLiteral("مرتب‌سازی"), m_layout.host().phoneSortChoices(), "sortChoices");
    column->addSpacing(8);
    section(QStringLiteral("بازه زمانی"), m_layout.host().phoneRangeChoices(), "rangeChoices");
    column->addStretch(1);
    place();
}

void PhoneFilterSheet::place() {
    QWidget* page = parentWidget();
    if (!page) return;
    setGeometry(page->rect());
    // The chips wrap: their height follows the sheet's width.
    QLayout* content = m_content->layout();
    const int inner = page->width() - 32;
    const int contentHeight = content->hasHeightForWidth() ? content->totalHeightForWidth(inner)
                                                           : content->totalSizeHint().height();
    const int wanted = contentHeight + m_handle->height() + 40;
    const int height = std::min(wanted, page->height());
    m_panel->setGeometry(0, page->height() - height, page->width(), height);
}

void PhoneFilterSheet::dismiss() {
    hide();
    deleteLater();
}

bool PhoneFilterSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    if (watched == m_handle) {
        // Dragging the handle down far enough closes the sheet.
        if (event->type() == QEvent::MouseButtonPress)
            m_dragFrom = int(static_cast<QMouseEvent*>(event)->globalPosition().y());
        else if (event->type() == QEvent::MouseButtonRelease && m_dragFrom >= 0) {
            const int moved = int(static_cast<QMouseEvent*>(event)->globalPosition().y()) - m_dragFrom;
            m_dragFrom = -1;
            if (moved > 40) dismiss();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PhoneFilterSheet::mousePressEvent(QMouseEvent* event) {
    // A tap outside the panel closes the sheet.
    if (!m_panel->geometry().contains(event->position().toPoint())) dismiss();
    event->accept();
}

void PhoneFilterSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhoneFilterSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
}
