#include "server/ui/ConnectionLostDialog.h"

#include "auth/AccountService.h"
#include "auth/PhoneNumbers.h"
#include "auth/ui/ServerDialogSeams.h"
#include "server/ui/ConnectionGuard.h"
#include "server/ui/ViewerFrame.h"
#include "storage/StorageService.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString lostCss(const QColor& c) { return c.name(QColor::HexArgb); }

// A white button on the dialog's colour: filled (its text in `text`) or outlined.
QPushButton* lostButton(const QString& label, bool filled, const QColor& text) {
    auto* button = new QPushButton(label);
    button->setCursor(Qt::PointingHandCursor);
    const QString style =
        filled ? QStringLiteral("QPushButton { background: white; color: %1; border: none; border-radius: 20px;"
                                " padding: 0 20px; min-height: 40px; font-weight: bold; }"
                                "QPushButton:focus { border: 2px solid %2; }"
                                "QPushButton:disabled { background: #B3FFFFFF; }")
                     .arg(lostCss(text), lostCss(QColor(255, 255, 255, 160)))
               : QStringLiteral("QPushButton { background: transparent; color: white; border: 1px solid #B3FFFFFF;"
                                " border-radius: 20px; padding: 0 20px; min-height: 40px; }"
                                "QPushButton:focus { border: 2px solid white; }"
                                "QPushButton:disabled { color: #80FFFFFF; border-color: #66FFFFFF; }");
    button->setStyleSheet(style);
    return button;
}

} // namespace

ConnectionLostDialog::ConnectionLostDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("connectionLostDialog"));
    setLayoutDirection(Qt::RightToLeft);
    setMaximumWidth(420 + 48);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);

    auto* icon = new IconBox(Glyphs::cloudOff, Qt::white, {.box = 48, .glyphSize = 32, .tintAlpha = 40, .radius = 14});
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_title = TextBuilders::text(QString(), 16, QFont::Bold);
    m_title->setObjectName(QStringLiteral("lostTitle"));
    m_title->setHorizontalAlignment(Qt::AlignHCenter);
    m_title->setColor(Qt::white);
    column->addWidget(m_title);
    m_problem = TextBuilders::text(QString(), 13);
    m_problem->setObjectName(QStringLiteral("lostProblem"));
    m_problem->setLineHeight(1.8);
    m_problem->setColor(Qt::white);
    column->addWidget(m_problem);
    m_note = TextBuilders::text(QStringLiteral("تا برقراری دوباره اتصال، برای جلوگیری از گم شدن اطلاعات، کار با "
                                               "برنامه ممکن نیست."),
                                12);
    m_note->setColor(Qt::white);
    column->addWidget(m_note);

    m_status = new QWidget;
    auto* statusRow = new QHBoxLayout(m_status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    m_spinner = new BusyRing(14, 2, Qt::white);
    statusRow->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_statusIcon = new IconBox(Glyphs::schedule, Qt::white, {.box = 18, .glyphSize = 16});
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
    m_statusText = TextBuilders::text(QString(), 12, QFont::Normal, 1);
    m_statusText->setObjectName(QStringLiteral("lostStatus"));
    m_statusText->setColor(Qt::white);
    statusRow->addWidget(m_statusText, 1, Qt::AlignVCenter);
    column->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_settings = lostButton(QStringLiteral("تنظیمات اتصال"), false, Qt::white);
    m_settings->setObjectName(QStringLiteral("lostSettings"));
    m_retry = lostButton(QStringLiteral("تلاش دوباره"), true, QColor::fromRgba(kLostButtonText));
    m_retry->setObjectName(QStringLiteral("lostRetry"));
    m_reload = lostButton(QStringLiteral("بارگذاری دوباره اطلاعات"), true, QColor::fromRgba(kConflictColour));
    m_reload->setObjectName(QStringLiteral("lostReload"));
    buttons->addWidget(m_settings);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_reload);
    column->addLayout(buttons);

    connect(m_retry, &QPushButton::clicked, this, [] { ConnectionGuard::check(); });
    connect(m_settings, &QPushButton::clicked, this, [this] {
        [](QPointer<ConnectionLostDialog> self) -> QCoro::Task<void> {
            co_await StoragePage::showConnectionSettings(self);
            // The check runs even when this dialog went meanwhile: the
            // settings may have changed.
            co_await ConnectionGuard::check();
        }(this);
    });
    connect(m_reload, &QPushButton::clicked, this, [] {
        []() -> QCoro::Task<void> {
            try {
                co_await AccountService::reloadBooks();
            } catch (...) {
                // The problem stays and this dialog with it.
            }
        }();
    });

    connect(&StorageService::storageCTRL(), &StorageController::changed, this, [this] { refresh(); });
    connect(&ConnectionGuard::notifier(), &ConnectionGuard::changed, this, [this] { refresh(); });
    refresh();
}

QString ConnectionLostDialog::statusText() const { return m_statusText->text(); }

void ConnectionLostDialog::_conflict(const QString& problem, bool checking) {
    m_conflictView = true;
    m_title->setText(QStringLiteral("این دفتر در دستگاه دیگری تغییر کرده است"));
    m_problem->setText(problem);
    m_note->hide();
    m_status->hide();
    m_settings->hide();
    m_retry->hide();
    m_reload->show();
    m_reload->setEnabled(!checking);
}

void ConnectionLostDialog::refresh() {
    const StorageController& c = StorageService::storageCTRL();
    const QString problem = c.connectionProblem();
    const bool checking = ConnectionGuard::checking();
    if (problem.isEmpty() || c.viewer()) {
        // Nothing left to block: the dialog goes once this frame is drawn.
        QTimer::singleShot(0, this, [this] {
            const StorageController& c = StorageService::storageCTRL();
            if (!c.connectionProblem().isEmpty() && !c.viewer()) return;
            if (AppDialogWindow* dialog = AppDialogWindow::around(this)) dialog->finish(std::nullopt);
        });
    }
    if (!c.conflict().isEmpty() && c.conflict() == problem) {
        _conflict(problem, checking);
    } else {
        m_conflictView = false;
        m_title->setText(QStringLiteral("اتصال به پایگاه داده قطع است"));
        m_problem->setText(problem);
        m_note->show();
        m_status->show();
        m_settings->show();
        m_retry->show();
        m_reload->hide();
        m_spinner->setVisible(checking);
        m_statusIcon->setVisible(!checking);
        m_statusText->setText(checking ? QStringLiteral("در حال اتصال …")
                                       : QStringLiteral("تلاش خودکار تا ") +
                                             PhoneNumbers::faDigits(QString::number(ConnectionGuard::nextTry())) +
                                             QStringLiteral(" ثانیه دیگر"));
        m_settings->setEnabled(!checking);
        m_retry->setEnabled(!checking);
    }
    updateGeometry();
    update();
}

int ConnectionLostDialog::heightForWidth(int width) const {
    return layout() ? layout()->totalHeightForWidth(width) : QWidget::heightForWidth(width);
}

QSize ConnectionLostDialog::sizeHint() const {
    const int width = maximumWidth();
    return {width, heightForWidth(width)};
}

void ConnectionLostDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 20, 20);
    painter.fillPath(card, QColor::fromRgba(m_conflictView ? kConflictColour : kLostColour));
}

#include "moc_ConnectionLostDialog.cpp"
