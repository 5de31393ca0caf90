// The narrow editor's swipeable row card: dragged aside, it asks before
// the row goes.
#include "narrow/FactorPhoneLayout.h"
#include "narrow/FactorPhoneParts.h"

#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "core/JalaliDates.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"
#include "invoice/ui/FactorDialogs.h"
#include "invoice/ui/InvoiceUi.h"
#include "invoice/ui/PersonSearchField.h"
#include "invoice/ui/SearchableInvoiceFields.h"
#include "narrow/PhoneLayout.h"
#include "storage/Jalali.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerTones.h"
#include "widgets/SwitchToggle.h"
#include "widgets/WrapLayout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <utility>
#include <qcoro/qcorotimer.h>

// --- The swipeable card -----------------------------------------------------

PhoneSwipeCard::PhoneSwipeCard(QWidget* card, std::function<QWidget*(Qt::Alignment)> background,
                               std::function<QCoro::Task<bool>()> confirm, std::function<void()> dismissed,
                               QWidget* parent)
    : QWidget(parent), m_card(card), m_makeBackground(std::move(background)), m_confirm(std::move(confirm)),
      m_onDismissed(std::move(dismissed)) {
    setObjectName(QStringLiteral("phoneSwipeCard"));
    card->setParent(this);
    card->installEventFilter(this);
    for (QWidget* inner : card->findChildren<QWidget*>()) inner->installEventFilter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(card->sizeHint().height());
}

void PhoneSwipeCard::resizeEvent(QResizeEvent*) {
    m_card->setGeometry(m_offset, 0, width(), height());
    if (m_background) m_background->setGeometry(rect());
}

void PhoneSwipeCard::slideTo(int x) {
    m_offset = x;
    if (x != 0 && !m_background) {
        m_background = m_makeBackground(x < 0 ? Qt::AlignRight : Qt::AlignLeft);
        m_background->setParent(this);
        m_background->setGeometry(rect());
        m_background->show();
        m_background->lower();
    } else if (x == 0 && m_background) {
        retire(m_background);
        m_background = nullptr;
    }
    m_card->setGeometry(m_offset, 0, width(), height());
}

QCoro::Task<bool> PhoneSwipeCard::swipe(int direction) {
    if (m_asking || m_dismissed) co_return false;
    QPointer<PhoneSwipeCard> self(this);
    m_asking = true;
    slideTo(direction < 0 ? -width() * 2 / 3 : width() * 2 / 3);
    const bool go = co_await m_confirm();
    if (!self) co_return go;
    m_asking = false;
    if (!go) {
        slideTo(0);
        co_return false;
    }
    m_dismissed = true;
    hide();
    std::function<void()> dismissed = m_onDismissed;
    dismissed();
    co_return true;
}

bool PhoneSwipeCard::eventFilter(QObject* watched, QEvent* event) {
    if (m_asking || m_dismissed) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_pressX = int(e->globalPosition().x());
        m_dragging = false;
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!(e->buttons() & Qt::LeftButton)) break;
        const int dx = int(e->globalPosition().x()) - m_pressX;
        if (!m_dragging && std::abs(dx) > 12) m_dragging = true;
        if (m_dragging) {
            slideTo(dx);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            const int off = m_offset;
            // The point of removal: two fifths of the width.
            if (std::abs(off) > width() * 2 / 5) swipe(off < 0 ? -1 : 1);
            else slideTo(0);
            return true; // a drag is not a tap
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}
