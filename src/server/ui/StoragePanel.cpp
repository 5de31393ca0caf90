#include "server/ui/StoragePanel.h"

#include "auth/AccountService.h"
#include "auth/AuthApi.h"
#include "auth/UserService.h"
#include "auth/ui/SignInStyle.h"
#include "core/Database.h"
#include "core/StorageSwitch.h"
#include "server/PgErrorText.h"
#include "server/PgRoles.h"
#include "server/ui/BooksPasswordDialog.h"
#include "server/ui/ServerConnectionForm.h"
#include "server/ui/ServerLoginDialogs.h"
#include "storage/StorageService.h"
#include "widgets/BusyLayer.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerHeader.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ViewerAllowed.h"
#include "widgets/WrapLayout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QColor spAccentLight() { return QColor(0xFF00695C); }
QColor spAccentDark() { return QColor(0xFF80CBC4); }
LedgerTones spTones() { return LedgerTones::of(spAccentLight(), spAccentDark()); }

// The storage kind as the panel names it.
QString spKindLabel(StorageKind kind) {
    return kind == StorageKind::postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("فایل‌های محلی");
}

} // namespace

std::function<QWidget*()>& StoragePanel::backupPage() {
    static std::function<QWidget*()> opener;
    return opener;
}

QString StoragePanel::savedAllText() { return QStringLiteral("همه تغییرات ذخیره شده است."); }

QString StoragePanel::saveErrorText(const QString& error) {
    return QStringLiteral("ذخیره انجام نشد؛ هر چند ثانیه دوباره تلاش می‌شود و تا آن زمان تغییرات در حافظه برنامه "
                          "نگه داشته می‌شوند.\n") +
           error;
}

StoragePanel::StoragePanel(bool inDialog, QWidget* parent) : QWidget(parent), m_inDialog(inDialog) {
    setObjectName(QStringLiteral("storagePanel"));
    setLayoutDirection(Qt::RightToLeft);
    // Every entry of the panel stays editable while the books are read-only.
    viewerEditableScreen(this);
    const StorageController& storage = StorageService::storageCTRL();
    const PgSettings stored = storage.settings();
    m_ssl = stored.ssl;
    m_certSha256 = stored.certSha256;
    m_certFor = stored.display();
    m_remote = ServerConnectionForm::isRemote(stored.host);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PageKit::Column column = PageKit::centredColumn(620);
    column.layout->setSpacing(16);
    outer->addWidget(column.scroll);
    // Non-administrators and the connection dialog get the server form alone.
    const bool full = !m_inDialog && mayManage();
    if (full) buildCurrent(column.layout);
    buildServer(column.layout);
    if (full) {
        buildEncryption(column.layout);
        buildMove(column.layout);
        buildBackup(column.layout);
    }
    column.layout->addStretch(1);

    m_overlay = new BusyLayer(this, QStringLiteral("storageBusy"));
    auto* overlayColumn = new QVBoxLayout(m_overlay);
    auto* overlayCard = new QFrame;
    overlayCard->setObjectName(QStringLiteral("storageBusyCard"));
    overlayCard->setStyleSheet(QStringLiteral("#storageBusyCard{background:%1;border-radius:16px;}")
                                   .arg(palette().color(QPalette::Window).name()));
    auto* cardColumn = new QVBoxLayout(overlayCard);
    cardColumn->setContentsMargins(24, 20, 24, 20);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedHeight(6);
    cardColumn->addWidget(spinner);
    m_overlayText = TextBuilders::themedText(QString(), 13, QFont::Medium, &TextBuilders::themeText,
                                             Qt::AlignHCenter);
    m_overlayText->setObjectName(QStringLiteral("storageBusyText"));
    cardColumn->addWidget(m_overlayText);
    overlayCard->setMaximumWidth(320);
    overlayColumn->addStretch(1);
    overlayColumn->addWidget(overlayCard, 0, Qt::AlignHCenter);
    overlayColumn->addStretch(1);
    m_overlay->hide();

    connect(&StorageService::storageCTRL(), &StorageController::changed, this, [this](const QString& field) {
        if (field == QLatin1String("kind") || field == QLatin1String("settings") ||
            field == QLatin1String("saveError") || field == QLatin1String("encrypted"))
            refresh();
    });
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { refresh(); });
    refresh();
}

StoragePanel::~StoragePanel() = default;

bool StoragePanel::mayManage() const { return UserService::isAdmin(); }

QColor StoragePanel::accent() const { return spTones().accent(); }

QString StoragePanel::phone() const {
    const QString stored = AccountService::storedPhone();
    return stored.isEmpty() ? Database::mainCTRL().phone() : stored;
}

PgSettings StoragePanel::typedSettings() const {
    return ServerConnectionForm::typedSettings(StorageService::storageCTRL().settings(), m_host->text(),
                                               m_port->text(), m_ssl, m_certSha256, m_certFor);
}

PgSettings StoragePanel::connection() const { return StorageService::loginFor(typedSettings(), phone()); }

void StoragePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_overlay) m_overlay->setGeometry(rect());
}

QWidget* StoragePanel::card(char32_t icon, const QString& title, const QString& subtitle, QVBoxLayout** rows,
                            QWidget** header) {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("storageCard"));
    frame->setStyleSheet(QStringLiteral("QFrame#storageCard{border:1px solid %1;border-radius:16px;}")
                             .arg(LedgerTones::line(AppTheme::current()).name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* head = new LedgerHeader(icon, title, subtitle, accent());
    column->addWidget(head);
    if (header) *header = head;
    *rows = column;
    return frame;
}

void StoragePanel::setBusy(bool busy, std::optional<QString> text) {
    m_busy = busy;
    if (text) m_busyText = *text;
    refresh();
}

void StoragePanel::toast(const QString& caption, const QString& text, bool error) {
    GlassToast::showGlassToast(text, {.caption = caption,
                                      .context = this,
                                      .kind = error ? GlassToastKind::error : GlassToastKind::success});
}

// The current storage.

void StoragePanel::buildCurrent(QVBoxLayout* column) {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("storageCard"));
    frame->setStyleSheet(QStringLiteral("QFrame#storageCard{border:1px solid %1;border-radius:16px;}")
                             .arg(LedgerTones::line(AppTheme::current()).name(QColor::HexArgb)));
    m_currentCard = frame;
    auto* rows = new QVBoxLayout(frame);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(12);
    m_currentHeaderSlot = new QVBoxLayout;
    rows->addLayout(m_currentHeaderSlot);
    auto* caption = TextBuilders::text(QStringLiteral("محل ذخیره پیش‌فرض این دستگاه"), 13, QFont::DemiBold);
    caption->setColor(accent());
    rows->addWidget(caption);
    auto* selector = new QHBoxLayout;
    selector->setSpacing(0);
    m_kindFiles = new QPushButton(spKindLabel(StorageKind::files));
    m_kindFiles->setObjectName(QStringLiteral("kindFiles"));
    m_kindServer = new QPushButton(spKindLabel(StorageKind::postgres));
    m_kindServer->setObjectName(QStringLiteral("kindPostgres"));
    for (QPushButton* segment : {m_kindFiles, m_kindServer}) {
        segment->setCursor(Qt::PointingHandCursor);
        segment->setMinimumHeight(40);
        segment->setFont(ElementStyle::font(13, QFont::Medium));
        selector->addWidget(segment, 1);
    }
    connect(m_kindFiles, &QPushButton::clicked, this, [this] { switchStorage(StorageKind::files); });
    connect(m_kindServer, &QPushButton::clicked, this, [this] { switchStorage(StorageKind::postgres); });
    rows->addLayout(selector);
    rows->addWidget(TextBuilders::mutedText(
        QStringLiteral("هر بار که برنامه باز می‌شود، اطلاعات از این محل خوانده و در آن ذخیره می‌شود. برای "
                       "PostgreSQL ابتدا اتصال را در بخش پایین تنظیم و آزمایش کنید."),
        12));
    m_saveErrorBox = new QFrame;
    m_saveErrorBox->setObjectName(QStringLiteral("saveErrorBox"));
    auto* errorRow = new QHBoxLayout(m_saveErrorBox);
    auto* errorIcon = new QLabel(ElementStyle::glyph(Glyphs::error));
    errorIcon->setFont(ElementStyle::iconFont(20));
    errorIcon->setObjectName(QStringLiteral("saveErrorIcon"));
    errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
    m_saveErrorText = TextBuilders::text(QString(), 12);
    m_saveErrorText->setObjectName(QStringLiteral("saveErrorText"));
    errorRow->addWidget(m_saveErrorText, 1);
    rows->addWidget(m_saveErrorBox);
    m_savedRow = new QWidget;
    auto* savedRow = new QHBoxLayout(m_savedRow);
    savedRow->setContentsMargins(0, 0, 0, 0);
    auto* check = new QLabel(ElementStyle::glyph(Glyphs::checkCircle));
    check->setFont(ElementStyle::iconFont(20));
    check->setObjectName(QStringLiteral("savedIcon"));
    savedRow->addWidget(check);
    TextBlock* saved = TextBuilders::text(savedAllText(), 12);
    saved->setObjectName(QStringLiteral("savedText"));
    savedRow->addWidget(saved, 1);
    rows->addWidget(m_savedRow);
    column->addWidget(frame);
}

void StoragePanel::refreshCurrent() {
    if (!m_currentCard) return;
    const StorageController& storage = StorageService::storageCTRL();
    const StorageKind kind = storage.kind();
    const LedgerTones tones = spTones();
    if (m_currentHeader) m_currentHeader->deleteLater();
    const QString subtitle =
        kind == StorageKind::postgres
            ? ElementStyle::isolatedLtr(storage.settings().display())
            : QStringLiteral("هر بخش در یک فایل رمزگذاری‌شده؛ فاکتورها، دریافت و پرداخت، هزینه‌ها، تولید و حقوق "
                             "برای هر سال در فایل جداگانه.");
    auto* header = new LedgerHeader(kind == StorageKind::postgres ? Glyphs::dns : Glyphs::folderOpen,
                                    QStringLiteral("محل نگهداری فعلی: ") + spKindLabel(kind), subtitle,
                                    tones.accent());
    header->setObjectName(QStringLiteral("currentHeader"));
    m_currentHeader = header;
    m_currentHeaderSlot->addWidget(header);

    const QString filled = QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %1;%3}");
    const QString plain = QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;%3}"
                                         "QPushButton:disabled{color:%4;}");
    const QString startRound = QStringLiteral("border-top-right-radius:10px;border-bottom-right-radius:10px;"
                                              "border-top-left-radius:0;border-bottom-left-radius:0;");
    const QString endRound = QStringLiteral("border-top-left-radius:10px;border-bottom-left-radius:10px;"
                                            "border-top-right-radius:0;border-bottom-right-radius:0;");
    const QColor onAccent = tones.isDark() ? QColor(0xFF10201E) : QColor(Qt::white);
    const auto paint = [&](QPushButton* segment, bool selected, const QString& round) {
        segment->setStyleSheet(selected ? filled.arg(tones.accent().name(), onAccent.name(), round)
                                        : plain.arg(tones.accent().name(), tones.accent().name(), round,
                                                    LedgerTones::line(AppTheme::current()).name()));
    };
    paint(m_kindFiles, kind == StorageKind::files, startRound);
    paint(m_kindServer, kind == StorageKind::postgres, endRound);
    m_kindFiles->setEnabled(!m_busy);
    m_kindServer->setEnabled(!m_busy);

    const QString saveError = storage.saveError();
    m_saveErrorBox->setVisible(!saveError.isEmpty());
    m_savedRow->setVisible(saveError.isEmpty());
    m_saveErrorText->setText(saveErrorText(saveError));
    m_saveErrorBox->setStyleSheet(QStringLiteral("QFrame#saveErrorBox{background:%1;border-radius:12px;}")
                                      .arg(ElementStyle::hexWithAlpha(tones.danger(), 30)));
    m_saveErrorBox->findChild<QLabel*>(QStringLiteral("saveErrorIcon"))
        ->setStyleSheet(QStringLiteral("color:%1;").arg(tones.danger().name()));
    m_savedRow->findChild<QLabel*>(QStringLiteral("savedIcon"))
        ->setStyleSheet(QStringLiteral("color:%1;").arg(tones.inflow().name()));
}

// Encryption, moving and backups.

void StoragePanel::buildEncryption(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    m_encryptionOff = card(Glyphs::lockOpen, QStringLiteral("محافظت با رمز"),
                           QStringLiteral("اکنون هر کسی که به سرور، فایل‌های آن یا فایل پشتیبان .sql دسترسی "
                                          "داشته باشد، اطلاعات را می‌بیند."),
                           &rows);
    m_encryptionOff->setObjectName(QStringLiteral("encryptionOff"));
    m_encryptionOff->setStyleSheet(m_encryptionOff->styleSheet().replace(QStringLiteral("#storageCard"),
                                                                        QStringLiteral("#encryptionOff")));
    m_protectButton = ButtonBuilders::filledButton(QStringLiteral("محافظت با رمز"), accent());
    m_protectButton->setObjectName(QStringLiteral("protect"));
    connect(m_protectButton, &QPushButton::clicked, this, [this] { protect(); });
    rows->addWidget(m_protectButton, 0, Qt::AlignLeading);
    column->addWidget(m_encryptionOff);

    m_encryptionOn = card(Glyphs::lock, QStringLiteral("اطلاعات با رمز محافظت می‌شود"),
                          QStringLiteral("روی سرور و در فایل‌های پشتیبان فقط اطلاعات رمزگذاری‌شده ذخیره می‌شود؛ "
                                         "بدون رمز دفتر چیزی خواندنی نیست."),
                          &rows);
    m_encryptionOn->setObjectName(QStringLiteral("encryptionOn"));
    m_encryptionOn->setStyleSheet(m_encryptionOn->styleSheet().replace(QStringLiteral("#storageCard"),
                                                                      QStringLiteral("#encryptionOn")));
    auto* buttons = new QWidget;
    auto* wrap = new WrapLayout(buttons);
    wrap->setContentsMargins(0, 0, 0, 0);
    m_changeButton = ButtonBuilders::outlinedButton(QStringLiteral("تغییر رمز"), accent());
    m_changeButton->setObjectName(QStringLiteral("changePassword"));
    m_unprotectButton = ButtonBuilders::textButton(QStringLiteral("برداشتن رمز"), accent());
    m_unprotectButton->setObjectName(QStringLiteral("unprotect"));
    wrap->addWidget(m_changeButton);
    wrap->addWidget(m_unprotectButton);
    connect(m_changeButton, &QPushButton::clicked, this, [this] { changePassword(); });
    connect(m_unprotectButton, &QPushButton::clicked, this, [this] { unprotect(); });
    rows->addWidget(buttons);
    column->addWidget(m_encryptionOn);
}

void StoragePanel::buildMove(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    m_moveCard = card(Glyphs::upload, QStringLiteral("انتقال اطلاعات"),
                      QStringLiteral("همه بخش‌ها و همه سال‌ها منتقل می‌شوند. پیش از هر جایگزینی پشتیبان گرفته "
                                     "می‌شود و مبدأ دست‌نخورده می‌ماند."),
                      &rows);
    m_moveButton = ButtonBuilders::filledButton(QString(), accent());
    m_moveButton->setObjectName(QStringLiteral("move"));
    connect(m_moveButton, &QPushButton::clicked, this, [this] {
        switchStorage(StorageService::storageCTRL().kind() == StorageKind::postgres ? StorageKind::files
                                                                                    : StorageKind::postgres);
    });
    rows->addWidget(m_moveButton, 0, Qt::AlignLeading);
    column->addWidget(m_moveCard);
}

void StoragePanel::buildBackup(QVBoxLayout* column) {
    QVBoxLayout* rows = nullptr;
    QWidget* frame = card(Glyphs::backup, QStringLiteral("پشتیبان‌گیری و بازیابی"),
                          QStringLiteral("برای هر دو حالت یکسان است: فایل پشتیبان از PostgreSQL روی فایل‌های محلی "
                                         "بازیابی می‌شود و برعکس."),
                          &rows);
    m_backupButton = ButtonBuilders::outlinedButton(QStringLiteral("باز کردن صفحه پشتیبان‌گیری"), accent());
    m_backupButton->setObjectName(QStringLiteral("openBackup"));
    connect(m_backupButton, &QPushButton::clicked, this, [this] {
        // The program installs the way in at start.
        if (backupPage()) PageKit::openPage(this, backupPage()());
    });
    rows->addWidget(m_backupButton, 0, Qt::AlignLeading);
    column->addWidget(frame);
}

void StoragePanel::refresh() {
    const StorageController& storage = StorageService::storageCTRL();
    refreshCurrent();
    refreshServer();
    if (m_encryptionOff) {
        const bool onServer = storage.kind() == StorageKind::postgres;
        m_encryptionOff->setVisible(onServer && !storage.encrypted());
        m_encryptionOn->setVisible(onServer && storage.encrypted());
        m_protectButton->setEnabled(!m_busy);
        m_changeButton->setEnabled(!m_busy);
        m_unprotectButton->setEnabled(!m_busy);
        m_moveButton->setText(onServer ? QStringLiteral("انتقال از PostgreSQL به فایل‌های محلی")
                                       : QStringLiteral("انتقال از فایل‌های محلی به PostgreSQL"));
        m_moveButton->setEnabled(!m_busy);
        m_backupButton->setEnabled(!m_busy);
    }
    m_overlayText->setText(m_busyText.isEmpty() ? QStringLiteral("لطفاً صبر کنید ...") : m_busyText);
    m_overlay->setGeometry(rect());
    m_overlay->setVisible(m_busy);
    if (m_busy) m_overlay->raise();
}

// The actions.

QCoro::Task<void> StoragePanel::switchStorage(StorageKind target) {
    StorageController& storage = StorageService::storageCTRL();
    if (target == storage.kind() || m_busy || !mayManage()) co_return;
    QPointer<StoragePanel> self(this);
    const bool toServer = target == StorageKind::postgres;
    // Books never go to a distant SSL server whose certificate is not pinned.
    if (toServer) {
        const bool trusted = co_await serverTrusted();
        if (!self || !trusted) co_return;
    }
    const QString bookPhone = Database::mainCTRL().phone();
    const QString folder = co_await Database::resolveDbPath();
    if (!self) co_return;
    const PgSettings typed = typedSettings();
    const PgSettings previous = storage.settings();
    // The questions below look at the typed server; it is stored only when
    // the move goes ahead (by the switch itself), so a cancelled or refused
    // move leaves the stored server as it was.
    if (toServer) storage.setSettings(typed);
    const auto restore = [previous] { StorageService::storageCTRL().setSettings(previous); };

    bool holds = false;
    std::exception_ptr failure;
    try {
        holds = co_await StorageService::hasBooks(target, folder, bookPhone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        restore();
        if (self)
            toast(QStringLiteral("اتصال ناموفق"),
                  describePgError(failure, StorageService::loginFor(typed, bookPhone)), true);
        co_return;
    }
    if (!self) {
        restore();
        co_return;
    }
    if (toServer && holds) {
        std::optional<Json> meta;
        try {
            meta = co_await StorageService::lockedMetaFor(bookPhone);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure || !self) {
            restore();
            if (failure && self)
                toast(QStringLiteral("اتصال ناموفق"),
                      describePgError(failure, StorageService::loginFor(typed, bookPhone)), true);
            co_return;
        }
        if (meta) {
            BooksPasswordOptions options;
            options.message =
                QStringLiteral("اطلاعات این شماره روی سرور با رمز محافظت شده است. رمز دفتر را وارد کنید.");
            const std::optional<BooksPasswordEntry> entry = co_await BooksPasswordDialog::askBooksPassword(
                this, QStringLiteral("باز کردن"), QStringLiteral("رمز دفتر"), options);
            if (!self || !entry) {
                restore();
                co_return;
            }
            try {
                co_await StorageService::unlock(entry->password, *meta, bookPhone, entry->remember);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                restore();
                if (self) toast(QStringLiteral("رمز دفتر"), describePgError(failure), true);
                co_return;
            }
            if (!self) {
                restore();
                co_return;
            }
        }
    }
    const std::optional<bool> copy = co_await askHow(target, holds);
    if (!self || !copy) {
        restore();
        co_return;
    }
    if (*copy && toServer && holds) {
        const bool confirmed = co_await confirmReplaceServer();
        if (!self || !confirmed) {
            restore();
            co_return;
        }
    }
    restore();
    setBusy(true, QString());
    std::function<void(const QString&)> onStep = [self](const QString& text) {
        if (self) self->setBusy(true, text);
    };
    std::optional<PgSettings> pg;
    if (toServer) pg = typed;
    try {
        co_await StorageSwitch::switchStorage(*copy, onStep, pg, target);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure)
        toast(QStringLiteral("انتقال انجام نشد"),
              describePgError(failure, StorageService::loginFor(typed, bookPhone)), true);
    else
        toast(QStringLiteral("انجام شد"),
              QStringLiteral("اطلاعات اکنون از ") + spKindLabel(target) + QStringLiteral(" خوانده و در آن ذخیره می‌شود."));
    setBusy(false);
}

QCoro::Task<std::optional<bool>> StoragePanel::askHow(StorageKind target, bool holdsBooks) {
    const QString l = spKindLabel(target);
    QString text;
    QList<ServerLoginDialogs::Choice> choices;
    choices << ServerLoginDialogs::Choice{QStringLiteral("انصراف"), -1, ServerLoginDialogs::Choice::Look::text};
    if (holdsBooks) {
        text = l + QStringLiteral(" از قبل اطلاعاتی برای این شماره دارد.\n\n• «استفاده از اطلاعات موجود» چیزی منتقل "
                                  "نمی‌کند؛ از این پس اطلاعات ") +
               l +
               QStringLiteral(" باز می‌شود.\n• «جایگزینی با اطلاعات فعلی» اطلاعات همین دستگاه را منتقل می‌کند و "
                              "اطلاعات قبلی ") +
               l + QStringLiteral(" را — پس از گرفتن پشتیبان — جایگزین می‌کند.");
        choices << ServerLoginDialogs::Choice{QStringLiteral("جایگزینی با اطلاعات فعلی"), 1,
                                              ServerLoginDialogs::Choice::Look::text}
                << ServerLoginDialogs::Choice{QStringLiteral("استفاده از اطلاعات موجود"), 0,
                                              ServerLoginDialogs::Choice::Look::filled};
    } else {
        text = l + QStringLiteral(" هنوز اطلاعاتی برای این شماره ندارد.\n\n• «انتقال اطلاعات فعلی» همه بخش‌ها و "
                                  "همه سال‌ها را منتقل می‌کند.\n• «شروع با دفتر خالی» چیزی منتقل نمی‌کند و ") +
               l +
               QStringLiteral(" با دفتر خالی باز می‌شود.\n\nدر هر دو حالت پیش از تغییر پشتیبان گرفته می‌شود و "
                              "اطلاعات فعلی دست‌نخورده می‌ماند.");
        choices << ServerLoginDialogs::Choice{QStringLiteral("شروع با دفتر خالی"), 0,
                                              ServerLoginDialogs::Choice::Look::text}
                << ServerLoginDialogs::Choice{QStringLiteral("انتقال اطلاعات فعلی"), 1,
                                              ServerLoginDialogs::Choice::Look::filled};
    }
    const std::optional<int> answer = co_await ServerLoginDialogs::askChoice(
        this, accent(), Glyphs::database, QStringLiteral("استفاده از ") + l, text, choices, 460);
    std::optional<bool> copy;
    if (answer && *answer >= 0) copy = *answer == 1;
    co_return copy;
}

QCoro::Task<bool> StoragePanel::confirmReplaceServer() {
    QList<ServerLoginDialogs::Choice> choices{
        {QStringLiteral("انصراف"), 0, ServerLoginDialogs::Choice::Look::text},
        {QStringLiteral("بله، جایگزین شود"), 1, ServerLoginDialogs::Choice::Look::danger}};
    const std::optional<int> answer = co_await ServerLoginDialogs::askChoice(
        this, accent(), Glyphs::warning, QStringLiteral("جایگزینی اطلاعات سرور"),
        QStringLiteral("همه‌ی اطلاعاتی که روی سرور برای این شماره ثبت شده، از جمله کار دستگاه‌های دیگر، با اطلاعات "
                       "همین دستگاه جایگزین می‌شود و دستگاه‌های متصل هم بی‌درنگ همین اطلاعات را می‌بینند.\n\n"
                       "پشتیبان اطلاعات فعلی سرور فقط روی همین دستگاه گرفته می‌شود. اگر دستگاه دیگری با این سرور "
                       "کار می‌کند، به‌جای این کار «استفاده از اطلاعات موجود» را انتخاب کنید."),
        choices, 420);
    co_return answer && *answer == 1;
}

QCoro::Task<void> StoragePanel::prepareWith(PgSettings admin) {
    if (!mayManage()) co_return;
    QPointer<StoragePanel> self(this);
    const PgSettings s = typedSettings();
    const QString p = phone();
    const std::optional<QString> saved = StorageService::savedLogin(s, p);
    std::exception_ptr failure;
    try {
        setBusy(true, QStringLiteral("ساختن دفتر روی سرور"));
        if (!saved) {
            const bool exists = co_await PgRoles::roleExists(admin, PgSettings::pgUserFor(p));
            if (!self) co_return;
            if (exists) {
                setBusy(false);
                const std::optional<bool> fresh = co_await ServerLoginDialogs::askReplaceLogin(this);
                if (!self || !fresh) co_return;
                if (!*fresh) {
                    co_await loginDialog();
                    co_return;
                }
                setBusy(true);
            }
        }
        std::optional<QString> password = saved;
        if (!password) {
            password = co_await askNewLogin();
            if (!self) co_return;
        }
        if (!password) {
            setBusy(false);
            co_return;
        }
        co_await PgRoles::createAppUser(admin, s.database, PgSettings::pgDatabaseFor(p), *password, p,
                                        PgSettings::pgUserFor(p));
        co_await StorageService::saveLogin(s, p, *password);
        co_await StorageService::saveConfig(std::nullopt, s);
        co_await StorageService::adoptLogin(p);
        if (!self) co_return;
        toast(QStringLiteral("دفتر روی سرور آماده است"),
              QStringLiteral("این دستگاه از این پس خودش به سرور وصل می‌شود."));
        setBusy(false);
        co_await testConnection();
        if (!self) co_return;
        if (!saved) co_await offerSms(*password, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self) co_return;
    toast(QStringLiteral("دفتر روی سرور ساخته نشد"), describePgError(failure, admin), true);
    setBusy(false);
}

QCoro::Task<void> StoragePanel::offerSms(QString password, bool connection) {
    const QString name = connection ? QStringLiteral("رمز اتصال به سرور") : QStringLiteral("رمز دفتر");
    const QString storedPhone = AccountService::storedPhone();
    if (storedPhone.isEmpty()) co_return;
    QPointer<StoragePanel> self(this);
    const bool wanted = co_await ServerLoginDialogs::askSms(this, accent(), storedPhone, connection);
    if (!wanted || !self) co_return;
    setBusy(true, QStringLiteral("فرستادن پیامک ") + name);
    std::exception_ptr failure;
    try {
        co_await AccountService::smsBooksPassword(password, connection ? AuthApi::PasswordKind::Connection
                                                                       : AuthApi::PasswordKind::Books);
        if (self) toast(QStringLiteral("فرستاده شد"), name + QStringLiteral(" به ") + storedPhone + QStringLiteral(" پیامک شد."));
    } catch (const AuthApiException& refused) {
        if (self) toast(QStringLiteral("فرستاده نشد"), refused.message(), true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) setBusy(false);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<bool> StoragePanel::run(QString busyText, std::function<QCoro::Task<void>()> action,
                                    QString successText) {
    QPointer<StoragePanel> self(this);
    setBusy(true, busyText);
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return !failure;
    if (failure)
        toast(QStringLiteral("انجام نشد"), describePgError(failure), true);
    else
        toast(QStringLiteral("انجام شد"), successText);
    setBusy(false);
    co_return !failure;
}

QCoro::Task<bool> StoragePanel::currentPasswordRight(QString current) {
    QPointer<StoragePanel> self(this);
    bool right = false;
    std::exception_ptr failure;
    try {
        right = co_await StorageService::checkPassword(current);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return false;
    // Nothing starts when the check itself could not be made.
    if (failure) {
        toast(QStringLiteral("انجام نشد"), describePgError(failure), true);
        co_return false;
    }
    if (!right) toast(QStringLiteral("انجام نشد"), QStringLiteral("رمز فعلی درست نیست."), true);
    co_return right;
}

QCoro::Task<void> StoragePanel::encryptWith(QString busyText, QString password, bool remember, QString successText) {
    QPointer<StoragePanel> self(this);
    const bool done = co_await run(
        busyText, [password, remember]() -> QCoro::Task<void> { co_await StorageService::encrypt(password, remember); },
        successText);
    if (done && self) co_await offerSms(password);
}

QCoro::Task<void> StoragePanel::protect() {
    if (m_busy || !mayManage()) co_return;
    QPointer<StoragePanel> self(this);
    BooksPasswordOptions options;
    options.confirm = true;
    options.message = QStringLiteral(
        "همه اطلاعات پیش از رسیدن به سرور رمزگذاری می‌شود (AES-256). بدون این رمز، نه از روی سرور و نه از فایل "
        "پشتیبان (.sql) چیزی خواندنی نیست.\n\nاین رمز را جایی امن نگه دارید: اگر فراموش شود و آن را به شماره "
        "همراهتان پیامک نکرده باشید، اطلاعات به هیچ روشی بازیابی نمی‌شود.");
    const std::optional<BooksPasswordEntry> entry = co_await BooksPasswordDialog::askBooksPassword(
        this, QStringLiteral("رمزگذاری"), QStringLiteral("محافظت با رمز"), options);
    if (!self || !entry) co_return;
    co_await encryptWith(QStringLiteral("رمزگذاری همه اطلاعات"), entry->password, entry->remember,
                         QStringLiteral("اطلاعات روی سرور رمزگذاری شد."));
}

QCoro::Task<void> StoragePanel::changePassword() {
    if (m_busy || !mayManage()) co_return;
    QPointer<StoragePanel> self(this);
    BooksPasswordOptions options;
    options.confirm = true;
    options.current = true;
    const std::optional<BooksPasswordEntry> entry = co_await BooksPasswordDialog::askBooksPassword(
        this, QStringLiteral("تغییر رمز"), QStringLiteral("تغییر رمز دفتر"), options);
    if (!self || !entry) co_return;
    const bool right = co_await currentPasswordRight(entry->current);
    if (!right) co_return;
    co_await encryptWith(QStringLiteral("رمزگذاری دوباره با رمز جدید"), entry->password, entry->remember,
                         QStringLiteral("رمز دفتر تغییر کرد."));
}

QCoro::Task<void> StoragePanel::unprotect() {
    if (m_busy || !mayManage()) co_return;
    QPointer<StoragePanel> self(this);
    BooksPasswordOptions options;
    options.askNew = false;
    options.current = true;
    options.remember = false;
    options.message = QStringLiteral("اطلاعات روی سرور و در پشتیبان‌های بعدی بدون رمز ذخیره می‌شود. پشتیبان‌های "
                                     "قبلی همچنان رمز دارند.");
    const std::optional<BooksPasswordEntry> entry = co_await BooksPasswordDialog::askBooksPassword(
        this, QStringLiteral("برداشتن رمز"), QStringLiteral("برداشتن رمز"), options);
    if (!self || !entry) co_return;
    const bool right = co_await currentPasswordRight(entry->current);
    if (!right) co_return;
    co_await run(
        QStringLiteral("برداشتن رمز از اطلاعات"), []() -> QCoro::Task<void> { co_await StorageService::decrypt(); },
        QStringLiteral("رمز برداشته شد."));
}

#include "moc_StoragePanel.cpp"
