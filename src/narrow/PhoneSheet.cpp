#include "narrow/PhoneSheet.h"

#include "narrow/PhoneElements.h"
#include "narrow/PhoneLayout.h"
#include "narrow/PhoneLayoutState.h"
#include "widgets/AppTheme.h"
#include "widgets/ThemeRules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The focusable controls of a widget, in their focus order.
QList<QWidget*> focusables(QWidget* root) {
    QList<QWidget*> found;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(root) && w->isEnabled()) found.append(w);
    return found;
}
} // namespace

PhoneSheet::PhoneSheet(QWidget* page, PhoneLayoutState* state, const QColor& accent, PhoneSheetBuilder builder,
                       const QString& title, QWidget* trailing)
    : QWidget(page->window()), m_page(page), m_accent(accent), m_builder(std::move(builder)), m_trailing(trailing) {
    setObjectName(QStringLiteral("phoneSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("phoneSheetPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(16, 8, 16, 12);
    column->setSpacing(8);
    m_handle = new QWidget;
    m_handle->setFixedSize(36, 4);
    m_handle->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(m_handle, 0, Qt::AlignHCenter);

    auto* header = new QHBoxLayout;
    m_title = new QLabel(title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("phoneSheetTitle"));
    m_title->setFont(PhoneElements::_figureFont(16));
    m_title->setStyleSheet(QStringLiteral("color:%1;").arg(accent.name()));
    header->addWidget(m_title, 1);
    if (trailing) header->addWidget(trailing);
    column->addLayout(header);

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contents = new QWidget;
    m_contents->setObjectName(QStringLiteral("phoneSheetContents"));
    m_contentsLayout = new QVBoxLayout(m_contents);
    m_contentsLayout->setContentsMargins(0, 0, 0, 0);
    m_contentsLayout->setSpacing(0);
    m_scroll->setWidget(m_contents);
    column->addWidget(m_scroll, 1);

    m_confirm = new QPushButton(QStringLiteral("تأیید"));
    m_confirm->setObjectName(QStringLiteral("phoneSheetConfirm"));
    m_confirm->setFont(PhoneElements::_figureFont(14));
    m_confirm->setMinimumHeight(44);
    m_confirm->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:12px;}")
                                 .arg(Database::fillUnder(accent).name()));
    connect(m_confirm, &QPushButton::clicked, this, &PhoneSheet::dismiss);
    column->addWidget(m_confirm);

    restyle();
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        restyle();
        rebuild();
    });
    rebuild();
    if (state) connect(state, &PhoneLayoutState::relayoutChanged, this, &PhoneSheet::rebuild);
    connect(&KeyboardInset::instance(), &KeyboardInset::changed, this, &PhoneSheet::place);
    // The sheet belongs to its page: it goes when the page goes.
    connect(page, &QObject::destroyed, this, &PhoneSheet::dismiss);
    parentWidget()->installEventFilter(this);
    place();
    show();
    raise();
    if (QWidget* first = focusables(m_contents).value(0)) first->setFocus(Qt::OtherFocusReason);
    else m_confirm->setFocus(Qt::OtherFocusReason);
}

PhoneSheet::~PhoneSheet() { finish(); }

void PhoneSheet::restyle() {
    const AppTheme& theme = AppTheme::current();
    m_panel->setStyleSheet(QStringLiteral("#phoneSheetPanel{background:%1;border-top-left-radius:20px;"
                                          "border-top-right-radius:20px;}")
                               .arg(theme.surface().name()));
    m_handle->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(theme.outlineVariant().name()));
}

QList<PhoneSheet*> PhoneSheet::openOver(const QWidget* window) {
    QList<PhoneSheet*> open;
    if (!window) return open;
    for (QObject* child : window->children())
        if (auto* sheet = qobject_cast<PhoneSheet*>(child); sheet && !sheet->isFinished()) open.append(sheet);
    return open;
}

void PhoneSheet::finish() {
    if (m_finished) return;
    m_finished = true;
    emit finished();
}

void PhoneSheet::dismiss() {
    if (m_finished) return;
    // Out of the focus chain before it goes: its controls go with it.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
    hide();
    finish();
    deleteLater();
}

void PhoneSheet::rebuild() {
    // A closed sheet waits only for its deletion.
    if (m_finished) return;
    // Keep the focus and the caret across the rebuild: the fields edit the
    // invoice as the user types, and every edit redraws the page.
    const QList<QWidget*> before = focusables(m_contents);
    const int focused = before.indexOf(QApplication::focusWidget());
    int caret = -1;
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()); edit && focused >= 0)
        caret = edit->cursorPosition();
    while (QLayoutItem* item = m_contentsLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the sheet at once, so that only the new contents count.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    for (QWidget* w : m_builder(this)) {
        m_contentsLayout->addWidget(w);
        w->show();
    }
    m_contentsLayout->addStretch(1);
    if (focused >= 0)
        if (QWidget* again = focusables(m_contents).value(focused)) {
            again->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(again); edit && caret >= 0) edit->setCursorPosition(caret);
        }
    place();
}

void PhoneSheet::place() {
    QWidget* window = parentWidget();
    if (!window) return;
    setGeometry(window->rect());
    // Lifted by the keyboard; the panel may take the whole height.
    const qreal inset = KeyboardInset::bottom();
    const int lift = inset > 0 ? int(inset) : 0;
    const int available = std::max(0, height() - lift);
    const int wanted = m_panel->sizeHint().height() - m_scroll->sizeHint().height() +
                       m_contents->sizeHint().height() + 4;
    const int h = std::min(available, std::max(wanted, 160));
    m_panel->setGeometry(0, available - h, width(), h);
}

bool PhoneSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void PhoneSheet::mousePressEvent(QMouseEvent* event) {
    // A tap on the scrim dismisses; the panel keeps its own taps.
    if (!m_panel->geometry().contains(event->position().toPoint())) dismiss();
}

void PhoneSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PhoneSheet::focusNextPrevChild(bool next) {
    // Modal: Tab cycles inside the panel.
    const QList<QWidget*> order = focusables(m_panel);
    if (order.isEmpty()) return false;
    const int at = order.indexOf(QApplication::focusWidget());
    const int n = int(order.size());
    order[((at < 0 ? (next ? -1 : 0) : at) + (next ? 1 : n - 1)) % n]->setFocus(next ? Qt::TabFocusReason
                                                                                        : Qt::BacktabFocusReason);
    return true;
}

void PhoneSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 82));
}

#include "moc_PhoneSheet.cpp"
