#include "server/ui/ViewerFrame.h"

#include "auth/PhoneNumbers.h"
#include "auth/ui/ServerDialogSeams.h"
#include "core/Database.h"
#include "server/ui/ConnectionGuard.h"
#include "storage/Jalali.h"
#include "storage/StorageService.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/FailureText.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QColor viewerSecondaryText() { return AppTheme::current().onSurfaceVariant(); }

bool& viewerExplanationShown() {
    static bool shown = false;
    return shown;
}

} // namespace

QColor viewerTone(const QWidget*) {
    return AppTheme::current().isDark() ? QColor(0xFF, 0xD5, 0x4F) : QColor(0xEF, 0x6C, 0x00);
}

QString _jalaliTime(const QDateTime& moment) {
    const JalaliDate date = Jalali::fromGregorian(moment.date());
    const QTime time = moment.time();
    const QString text = QStringLiteral("%1/%2/%3 — %4:%5")
                             .arg(date.year)
                             .arg(date.month, 2, 10, QLatin1Char('0'))
                             .arg(date.day, 2, 10, QLatin1Char('0'))
                             .arg(time.hour(), 2, 10, QLatin1Char('0'))
                             .arg(time.minute(), 2, 10, QLatin1Char('0'));
    return PhoneNumbers::faDigits(text);
}

// ---------------------------------------------------------------- BusyRing

BusyRing::BusyRing(int side, qreal stroke, const QColor& colour, QWidget* parent)
    : QWidget(parent), m_side(side), m_stroke(stroke), m_colour(colour), m_turn(new QVariantAnimation(this)) {
    setFixedSize(side, side);
    m_turn->setStartValue(0);
    m_turn->setEndValue(360);
    m_turn->setDuration(900);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toInt();
        update();
    });
}

void BusyRing::setColour(const QColor& colour) {
    m_colour = colour;
    update();
}

void BusyRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_colour, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal inset = m_stroke / 2 + 0.5;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.drawArc(ring, -m_angle * 16, 270 * 16);
}

void BusyRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_turn->start();
}

void BusyRing::hideEvent(QHideEvent* event) {
    m_turn->stop();
    QWidget::hideEvent(event);
}

// ---------------------------------------------------------------- ViewerBanner

ViewerBanner::ViewerBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("viewerBanner"));
    setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    m_icon = new IconBox(Glyphs::cloudOff, viewerTone(this), {.box = 22, .glyphSize = 20});
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_label = TextBuilders::text(Database::readOnlyCaption(), 13, QFont::Bold, 1);
    m_label->setObjectName(QStringLiteral("viewerLabel"));
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    m_message = TextBuilders::text(QString(), 12, QFont::Normal, 1);
    m_message->setObjectName(QStringLiteral("viewerMessage"));
    m_message->setMinimumWidth(40);
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    m_spinner = new BusyRing(12, 2, viewerTone(this));
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_countdown = TextBuilders::text(QString(), 11.5, QFont::Normal, 1);
    m_countdown->setObjectName(QStringLiteral("viewerCountdown"));
    row->addWidget(m_countdown, 0, Qt::AlignVCenter);
    m_explain = ButtonBuilders::iconButton(Glyphs::info, QStringLiteral("توضیح"), [this] { return viewerTone(this); });
    m_explain->setObjectName(QStringLiteral("viewerExplain"));
    m_explain->setAccessibleName(QStringLiteral("توضیح"));
    connect(m_explain, &QAbstractButton::clicked, this, [] { showViewerExplanation(); });
    row->addWidget(m_explain, 0, Qt::AlignVCenter);
    m_retry = ButtonBuilders::iconButton(Glyphs::restartAlt, QStringLiteral("تلاش دوباره"),
                                         [this] { return viewerTone(this); });
    m_retry->setObjectName(QStringLiteral("viewerRetry"));
    m_retry->setAccessibleName(QStringLiteral("تلاش دوباره"));
    connect(m_retry, &QAbstractButton::clicked, this, [] { ConnectionGuard::check(); });
    row->addWidget(m_retry, 0, Qt::AlignVCenter);

    connect(&StorageService::storageCTRL(), &StorageController::changed, this, [this](const QString& field) {
        if (field == QLatin1String("viewer")) refresh();
    });
    connect(&ConnectionGuard::notifier(), &ConnectionGuard::changed, this, [this] { refresh(); });
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { refresh(); });
    refresh();
}

bool ViewerBanner::narrow() const { return LedgerUi::isPhoneWidth(this); }

QString ViewerBanner::messageText() const { return m_message->text(); }

QString ViewerBanner::countdownText() const { return m_countdown->isHidden() ? QString() : m_countdown->text(); }

void ViewerBanner::refresh() {
    const bool on = StorageService::storageCTRL().viewer();
    // A dialog over the window shows a dimmed picture of it, taken when it
    // paints: without a new one the banner under any dialog (the connection
    // settings among them) would stand still, read-only mode included. A
    // dialog opened from a dialog (the PostgreSQL set-up from the settings)
    // belongs to that one and shows its picture: every one is taken again.
    if (isVisible() || on)
        for (AppDialogWindow* dialog : window()->findChildren<AppDialogWindow*>())
            if (dialog->isVisible()) dialog->update();
    setVisible(on);
    if (!on) return;
    const QColor tone = viewerTone(this);
    const bool isNarrow = narrow();
    const bool checking = ConnectionGuard::checking();
    m_icon->setColour(tone);
    m_label->setColor(tone);
    m_message->setColor(viewerSecondaryText());
    m_countdown->setColor(viewerSecondaryText());
    m_spinner->setColour(tone);
    m_message->setText(isNarrow ? QStringLiteral("سرور در دسترس نیست")
                                : QStringLiteral("سرور در دسترس نیست؛ می‌توانید ببینید و چاپ بگیرید، اما چیزی "
                                                 "ذخیره نمی‌شود."));
    m_spinner->setVisible(!isNarrow && checking);
    m_countdown->setVisible(!isNarrow);
    m_countdown->setText(checking ? QStringLiteral("در حال اتصال …")
                                  : QStringLiteral("تلاش دوباره تا ") +
                                        PhoneNumbers::faDigits(QString::number(ConnectionGuard::nextTry())) +
                                        QStringLiteral(" ثانیه"));
    m_retry->setEnabled(!checking);
    update();
}

void ViewerBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (StorageService::storageCTRL().viewer() && m_countdown->isHidden() != narrow()) refresh();
}

void ViewerBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor tone = viewerTone(this);
    const bool dark = AppTheme::current().isDark();
    painter.fillRect(rect(), AppTheme::current().surface());
    painter.fillRect(rect(), ElementStyle::withAlpha(tone, dark ? 46 : 30));
    painter.fillRect(QRect(0, height() - 1, width(), 1), ElementStyle::withAlpha(tone, 110));
}

// ---------------------------------------------------------------- ViewerFrame

ViewerFrame::ViewerFrame(QWidget* child, QWidget* parent) : QWidget(parent), m_banner(new ViewerBanner), m_child(child) {
    setObjectName(QStringLiteral("viewerFrame"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_banner);
    if (child) column->addWidget(child, 1);
    // Told once for every change the outbox keeps, whichever page made it:
    // the writes of one save arrive together.
    connect(&StorageService::storageCTRL(), &StorageController::changeKept, this, [this] {
        if (m_keptNoticePending) return;
        m_keptNoticePending = true;
        QTimer::singleShot(0, this, [this] {
            m_keptNoticePending = false;
            showKept(this);
        });
    });
}

// ---------------------------------------------------------------- ViewerExplanationDialog

ViewerExplanationDialog::ViewerExplanationDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("viewerExplanation"));
    setLayoutDirection(Qt::RightToLeft);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    connect(&StorageService::storageCTRL(), &StorageController::changed, this, [this](const QString& field) {
        if (field == QLatin1String("viewerSince") || field == QLatin1String("unsent") ||
            field == QLatin1String("viewerMessage"))
            rebuild();
        if (field == QLatin1String("viewer")) followGuard();
    });
    // The window under the dialog shows the guard's state (the banner's
    // countdown): the dimmed picture of it is taken again as it changes.
    connect(&ConnectionGuard::notifier(), &ConnectionGuard::changed, this, [this] { followGuard(); });
    rebuild();
}

void ViewerExplanationDialog::followGuard() {
    AppDialogWindow* dialog = AppDialogWindow::around(this);
    if (!dialog) return;
    // Back to normal: there is no read-only mode left to explain.
    if (!StorageService::storageCTRL().viewer()) {
        QTimer::singleShot(0, this, [this] {
            if (StorageService::storageCTRL().viewer()) return;
            if (AppDialogWindow* around = AppDialogWindow::around(this)) around->finish(std::nullopt);
        });
        return;
    }
    dialog->update();
}

QStringList ViewerExplanationDialog::points() const {
    const StorageController& c = StorageService::storageCTRL();
    QStringList points = {
        QStringLiteral("می‌توانید فهرست‌ها، اسناد، گزارش‌ها و مانده‌ها را ببینید، جستجو کنید و چاپ بگیرید."),
        QStringLiteral("ثبت سند تازه، ویرایش و حذف ممکن نیست و هیچ تغییری ذخیره نمی‌شود."),
    };
    const QString since = QStringLiteral("اطلاعات، آخرین نسخه‌ای است که این دستگاه از سرور گرفته است");
    points << (c.viewerSince() ? since + QStringLiteral(" (") + _jalaliTime(*c.viewerSince()) + QStringLiteral(").")
                               : since + QStringLiteral("."));
    if (c.unsent() > 0)
        points << PhoneNumbers::faDigits(QString::number(c.unsent())) +
                      QStringLiteral(" تغییری که پیش از قطع اتصال ثبت کردید روی همین دستگاه نگه داشته شده و پس از "
                                     "وصل شدن، خودکار به سرور فرستاده می‌شود.");
    points << QStringLiteral("برنامه هر چند ثانیه اتصال را بررسی می‌کند و به محض وصل شدن، خودش به حالت عادی "
                             "برمی‌گردد.");
    return points;
}

QString ViewerExplanationDialog::reasonText() const {
    const StorageController& c = StorageService::storageCTRL();
    const QString message = c.viewerMessage();
    const QString address = c.settings().display();
    // Whatever put the books into read-only mode, the line names the server
    // it waits for (the guard's own text already does).
    if (address.isEmpty() || message.contains(address)) return message;
    const QString named = QStringLiteral("سرور: ") + ElementStyle::isolatedLtr(address);
    return message.isEmpty() ? named : message + QLatin1Char('\n') + named;
}

void ViewerExplanationDialog::rebuild() {
    // The old lines go at once: left standing until deleted they would be
    // drawn over the new ones.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QColor tone = viewerTone(this);
    auto* lead = TextBuilders::text(QStringLiteral("تا وقتی سرور در دسترس نیست، برنامه در «حالت فقط‌نمایش» باز است."),
                                    13.5, QFont::Bold);
    lead->setColor(tone);
    lead->setLineHeight(1.8);
    m_column->addWidget(lead);
    static const char32_t icons[] = {Glyphs::visibility, Glyphs::lock, Glyphs::schedule, Glyphs::cloudOff,
                                     Glyphs::restartAlt};
    const QStringList texts = points();
    const bool unsentShown = texts.size() == 5;
    for (int i = 0; i < texts.size(); ++i) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        const int iconIndex = (!unsentShown && i == 3) ? 4 : i;
        line->addWidget(new IconBox(icons[iconIndex], tone, {.box = 22, .glyphSize = 18}), 0, Qt::AlignTop);
        auto* text = TextBuilders::text(texts[i], 13);
        text->setLineHeight(1.8);
        text->setObjectName(QStringLiteral("viewerPoint"));
        line->addWidget(text, 1);
        m_column->addWidget(row);
    }
    if (!reasonText().isEmpty()) {
        auto* reason = TextBuilders::text(reasonText(), 11.5);
        reason->setObjectName(QStringLiteral("viewerReason"));
        reason->setColor(viewerSecondaryText());
        reason->setLineHeight(1.7);
        m_column->addWidget(reason);
    }
    // New lines in a shown dialog show at once: left to show on a later
    // pass, the card would measure the column without them.
    if (isVisible())
        for (int i = 0; i < m_column->count(); ++i)
            if (QWidget* w = m_column->itemAt(i)->widget()) w->show();
}

QCoro::Task<void> showViewerExplanation() {
    QPointer<Navigator> nav = ConnectionGuard::navigator();
    if (!nav || viewerExplanationShown()) co_return;
    viewerExplanationShown() = true;
    const QColor tone = viewerTone(nav);
    QPushButton* settings = AppDialogShell::textButton(QStringLiteral("تنظیمات اتصال"), tone);
    settings->setObjectName(QStringLiteral("viewerSettings"));
    QPushButton* understood = AppDialogShell::filledButton(QStringLiteral("متوجه شدم"), tone);
    understood->setObjectName(QStringLiteral("viewerUnderstood"));
    QObject::connect(settings, &QPushButton::clicked, settings,
                     [settings] { AppDialog::close(settings, QVariant(QStringLiteral("settings"))); });
    QObject::connect(understood, &QPushButton::clicked, understood, [understood] { AppDialog::close(understood); });
    AppDialogShellOptions options;
    options.actions = {settings, understood};
    options.maxWidth = 440;
    auto* body = new ViewerExplanationDialog;
    QCoro::Task<std::optional<QString>> shown = AppDialog::showAppDialog<QString>(
        nav, tone, Glyphs::cloudOff, QStringLiteral("اتصال به سرور برقرار نیست"), body, options);
    // It only explains: closing the window while it is open goes on to
    // leaving, not just past the explanation.
    if (AppDialogWindow* dialog = AppDialogWindow::around(body))
        dialog->setProperty("appDialogClosesWithWindow", true);
    const std::optional<QString> answer = co_await std::move(shown);
    viewerExplanationShown() = false;
    if (answer != QStringLiteral("settings")) co_return;
    if (!nav) co_return;
    co_await StoragePage::showConnectionSettings(nav);
    co_await ConnectionGuard::check();
}

#include "moc_ViewerFrame.cpp"
