#include "home/HomePage.h"
#include "widgets/ThemeRules.h"

#include "backup/BackupService.h"

#include "auth/UserService.h"
#include "auth/ui/UsersList.h"
#include "core/AmountText.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "home/DbSyncBox.h"
#include "home/HomeButton.h"
#include "home/HomeLayouts.h"
#include "home/HomePages.h"
#include "home/HomeStrip.h"
#include "platform/Clock.h"
#include "storage/Jalali.h"
#include "storage/StorageController.h"
#include "storage/StorageService.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/FailureText.h"
#include "widgets/FocusStarter.h"
#include "widgets/GlassToast.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageKit.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <QVBoxLayout>

namespace {

constexpr int kDockSpace = 116;

bool can(const char* key) {
    return UserService::can(QString::fromLatin1(key));
}

// A card that opens a page when chosen anywhere but on its own buttons.
class BannerCard final : public HomeButton {
  public:
    BannerCard(QRgb colour, char32_t glyph, const QString& text) : colour_(QColor::fromRgba(colour)) {
        setAccessibleName(text);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        auto* icon = new IconBox(glyph, Qt::white, {.box = 28, .glyphSize = 26});
        row->addWidget(icon, 0, Qt::AlignVCenter);
        text_ = TextBuilders::text(text, 14, 600);
        text_->setColor(Qt::white);
        text_->setObjectName(QStringLiteral("bannerText"));
        // It wraps on a narrow window rather than widening the page.
        text_->setMinimumWidth(80);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        row->addWidget(text_, 1);
        row_ = row;
    }
    QHBoxLayout* row() const { return row_; }
    QString text() const { return text_->text(); }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, 0), 14, 14);
        painter.setBrush(Database::fillUnder(colour_));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), 14, 14);
        if (hasFocus()) {
            painter.setPen(QPen(QColor(255, 255, 255, 200), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -3), 13, 13);
        }
    }

  private:
    QColor colour_;
    TextBlock* text_;
    QHBoxLayout* row_;
};

// The white compact button of the backup banner.
class QuickBackupButton final : public HomeButton {
  public:
    QuickBackupButton() {
        setObjectName(QStringLiteral("quickBackup"));
        setText(QStringLiteral("پشتیبان بگیر"));
        setFixedHeight(34);
    }
    QSize sizeHint() const override {
        return {int(ElementStyle::advance(text(), ElementStyle::font(13, 700))) + 46, 34};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.55);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()), 17, 17);
        // The banner's orange, deepened until it reads on the white button.
        const QColor ink = Database::readableOn(QColor::fromRgba(0xFFEF6C00), Qt::white);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF glyph(rtl ? width() - 30 : 12, (height() - 18) / 2.0, 18, 18);
        ElementStyle::drawGlyph(painter, glyph, 0xE149, 18, ink, 700);
        painter.setFont(ElementStyle::font(13, 700));
        painter.setPen(ink);
        const QRectF label =
            rtl ? QRectF(10, 0, width() - 44, height()) : QRectF(34, 0, width() - 44, height());
        painter.drawText(label, Qt::AlignCenter, text());
    }
};

// Clears a holder and shows `content` in it; a holder left empty takes no room.
void setContent(QWidget* holder, QWidget* content) {
    PageKit::clearLayout(holder->layout());
    if (content) holder->layout()->addWidget(content);
    holder->setVisible(content != nullptr);
}

QWidget* holder(QVBoxLayout* column) {
    auto* box = new QWidget;
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(0, 0, 0, 0);
    column->addWidget(box);
    box->hide();
    return box;
}

QLabel* glyphLabel(char32_t glyph, int size) {
    auto* label = new QLabel(ElementStyle::glyph(glyph));
    label->setFont(ElementStyle::iconFont(size, 500));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

HomePage::HomePage(HomeServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), midnight_(new QTimer(this)), figuresTimer_(new QTimer(this)) {
    figuresTimer_->setSingleShot(true);
    connect(figuresTimer_, &QTimer::timeout, this, &HomePage::figuresSettled);
    setObjectName(QStringLiteral("HomePage"));
    setLayoutDirection(Qt::RightToLeft);
    midnight_->setSingleShot(true);
    connect(midnight_, &QTimer::timeout, this, &HomePage::onMidnight);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page paints its own background under the scrolling body.
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget, QWidget#homeBody { background: transparent; }"));
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("homeBody"));
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    header_ = holder(column_);
    stripHolder_ = holder(column_);
    storageBannerHolder_ = holder(column_);
    backupBannerHolder_ = holder(column_);
    arrangement_ = nullptr;
    auto* arrangementHolder = holder(column_);
    arrangementHolder->setObjectName(QStringLiteral("arrangementHolder"));
    dockSpace_ = new QWidget;
    dockSpace_->setFixedHeight(kDockSpace);
    column_->addWidget(dockSpace_);
    column_->addStretch(1);
    scroll_->setWidget(body_);
    root->addWidget(new FocusStarter(scroll_));

    MainController& main = Database::mainCTRL();
    connect(&main, &DataController::changed, this, [this](const QString& key) {
        // The business details are edited keystroke by keystroke; only the
        // header shows them.
        if (key == QLatin1String("homeDirection")) rebuildBody();
        if (key == QLatin1String("jobSpec")) rebuildHeader();
        if (key == QLatin1String("homeSummaryMode")) rebuildStrip();
        if (key == QLatin1String("lastBackupAt")) rebuildBanners();
    });
    connect(&Database::usersCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key != QLatin1String("currentUser") && key != QLatin1String("RequireLogin")) return;
        rebuildBody();
        rebuildStrip();
        rebuildBanners();
    });
    // One save writes several lists (the invoice, the stock, the person);
    // the figures follow once, not once per write.
    for (DataController* figures : {static_cast<DataController*>(&Database::sellCTRL()),
                                    static_cast<DataController*>(&Database::buyCTRL()),
                                    static_cast<DataController*>(&Database::bankCTRL()),
                                    static_cast<DataController*>(&Database::sandoghCTRL()),
                                    static_cast<DataController*>(&Database::personCTRL()),
                                    static_cast<DataController*>(&Database::transferCTRL()),
                                    static_cast<DataController*>(&Database::productCTRL()),
                                    static_cast<DataController*>(&Database::expenceCTRL())})
        connect(figures, &DataController::changed, this, &HomePage::figuresChanged);
    if (auto* rates = ControllerRegistry::find<ExchangeRateController>())
        connect(rates, &ExchangeRateController::changed, this, &HomePage::figuresChanged);
    connect(&StorageService::storageCTRL(), &StorageController::changed, this, [this](const QString& field) {
        if (field == QLatin1String("saveError")) rebuildBanners();
    });
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { update(); });

    narrow_ = LedgerUi::isPhoneWidth(this);
    rebuildBody();
    rebuildStrip();
    rebuildBanners();
    armMidnight();
}

HomePage::~HomePage() = default;

qreal HomePage::homeTileWidth(qreal maxWidth, qreal spacing) {
    return HomeWidths::homeTileWidth(maxWidth, spacing);
}

QString HomePage::todayJalali(const QDate& today) {
    static const char* const weekdays[] = {"شنبه",      "یکشنبه",  "دوشنبه", "سه‌شنبه",
                                           "چهارشنبه", "پنج‌شنبه", "جمعه"};
    const JalaliDate date = Jalali::fromGregorian(today);
    const int weekday = Jalali::weekday(date);
    if (weekday < 1 || date.month < 1 || date.month > 12) return QString();
    return QString::fromUtf8(weekdays[weekday - 1]) + QStringLiteral("  ") +
           AmountText::localizeDigits(QString::number(date.day)) + QLatin1Char(' ') +
           JalaliDates::monthName(date.month) + QLatin1Char(' ') +
           AmountText::localizeDigits(QStringLiteral("%1").arg(date.year, 4, 10, QLatin1Char('0')));
}

QList<HomeSectionData> HomePage::_sections() const {
    QPointer<const HomePage> self(this);
    return HomeTiles::visibleSections([](const QString& key) { return UserService::can(key); },
                                      [self](const QString& key, const QString&) {
                                          if (self) HomePages::open(self, key);
                                      });
}

QString HomePage::titleText() const {
    return title_ ? title_->text() : QString();
}

QString HomePage::dateText() const {
    return date_ ? date_->text() : QString();
}

void HomePage::openPage(const QString& key) {
    HomePages::open(this, key);
}

void HomePage::rebuildBody() {
    rebuildHeader();
    const QString direction = Database::mainCTRL().homeDirection();
    const QList<HomeSectionData> sections = _sections();
    body_->setLayoutDirection(direction == QLatin1String("ltr") ? Qt::LeftToRight : Qt::RightToLeft);
    QWidget* arrangementHolder = body_->findChild<QWidget*>(QStringLiteral("arrangementHolder"));
    QWidget* fresh = nullptr;
    if (direction == QLatin1String("list"))
        fresh = new HomeTableLayout(sections);
    else if (direction == QLatin1String("ttb"))
        fresh = new HomeColumnsLayout(sections);
    else if (direction != QLatin1String("btt"))
        fresh = buildStacked(sections);
    setContent(arrangementHolder, fresh);
    arrangement_ = fresh;
    if (dock_) {
        dock_->hide();
        dock_->deleteLater();
    }
    dock_ = nullptr;
    const bool docked = direction == QLatin1String("btt");
    dockSpace_->setVisible(docked);
    if (docked) {
        dock_ = new HomeDock(sections, this);
        dock_->setLayoutDirection(Qt::RightToLeft);
        dock_->setGeometry(rect());
        dock_->setVisible(!sections.isEmpty());
        dock_->raise();
        arrangement_ = dock_.data();
    }
}

void HomePage::rebuildHeader() {
    shownDay_ = Clock::current().nowLocal().date();
    setContent(header_, buildHeader(narrow_));
}

QWidget* HomePage::buildHeader(bool narrow) {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("homeHeader"));
    auto* outer = new QVBoxLayout(header);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(10);

    const QColor teal = QColor::fromRgba(0xFF009688);
    auto* badge = new IconBox(0xE850, teal, {.box = 46, .glyphSize = 26, .tintAlpha = 40, .radius = 14});
    const Json& spec = Database::mainCTRL().jobSpec();
    title_ = TextBuilders::text(JsonFields::textOf(spec, "Title", QStringLiteral("توینل")), 20, 800,
                                narrow ? 4 : 2);
    title_->setObjectName(QStringLiteral("homeTitle"));
    date_ = TextBuilders::mutedText(todayJalali(shownDay_), 13, 1);
    date_->setObjectName(QStringLiteral("homeDate"));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title_);
    titles->addWidget(date_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    syncBox_ = new DbSyncBox;
    buttons->addWidget(syncBox_);
    userButton_ = nullptr;
    const std::optional<Json>& user = Database::usersCTRL().currentUser();
    if (user) {
        const bool admin = UserService::isAdmin();
        const QString name = UserService::currentUserName();
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(glyphLabel(admin ? 0xF650 : 0xF0D3, 22));
        if (!narrow) {
            auto* label = new QLabel;
            label->setTextFormat(Qt::PlainText);
            label->setObjectName(QStringLiteral("userName"));
            label->setFont(ElementStyle::font(13, 600));
            label->setText(QFontMetrics(label->font()).elidedText(name, Qt::ElideRight, 90));
            label->setMaximumWidth(90);
            row->addWidget(label);
        }
        userButton_ = new HeaderButton(
            content, [this] { _openUserMenu(); }, QStringLiteral("حساب کاربری — ") + name);
        userButton_->setObjectName(QStringLiteral("userButton"));
        buttons->addWidget(userButton_);
    }
    backupButton_ = nullptr;
    if (can("tool.backup")) {
        buttons->addSpacing(8);
        backupButton_ = new HeaderButton(
            glyphLabel(0xF20E, 22),
            [this] {
                openPage(QString::fromLatin1(HomePages::backupPage));
            },
            QStringLiteral("پشتیبانگیری و بازیابی"), 42);
        backupButton_->setObjectName(QStringLiteral("backupButton"));
        buttons->addWidget(backupButton_);
    }
    settingsButton_ = nullptr;
    if (can("tool.settings")) {
        buttons->addSpacing(8);
        settingsButton_ = new HeaderButton(
            glyphLabel(0xE8B8, 22),
            [this] { openPage(QString::fromLatin1(HomePages::settingsPage)); },
            QStringLiteral("تنظیمات"), 42);
        settingsButton_->setObjectName(QStringLiteral("settingsButton"));
        buttons->addWidget(settingsButton_);
    }

    if (!narrow) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(badge, 0, Qt::AlignVCenter);
        row->addLayout(titles, 1);
        row->addLayout(buttons);
        outer->addLayout(row);
    } else {
        auto* top = new QHBoxLayout;
        top->addWidget(badge);
        top->addStretch(1);
        top->addLayout(buttons);
        outer->addLayout(top);
        outer->addLayout(titles);
    }
    return header;
}

QWidget* HomePage::buildStacked(const QList<HomeSectionData>& sections) {
    auto* stacked = new QWidget;
    stacked->setObjectName(QStringLiteral("HomeStacked"));
    auto* column = new QVBoxLayout(stacked);
    column->setContentsMargins(16, 4, 16, 24);
    column->setSpacing(16);
    for (const HomeSectionData& section : sections) {
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        auto* bar = new QWidget;
        bar->setFixedSize(4, 16);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(section.color().name()));
        titleRow->addWidget(bar);
        TextBlock* title = TextBuilders::text(section.title, 16, 700, 1);
        title->setObjectName(QStringLiteral("sectionTitle"));
        titleRow->addWidget(title, 1);
        column->addLayout(titleRow);
        auto* tiles = new QWidget;
        auto* flow = new WrapLayout(tiles, 12, 12);
        flow->setItemWidth([](qreal available) { return HomeWidths::homeTileWidth(available); });
        for (const HomeTileData& tile : section.tiles)
            flow->addWidget(new HomeTileCard(tile));
        column->addWidget(tiles);
    }
    return stacked;
}

void HomePage::figuresChanged() {
    figuresStale_ = true;
    awaitFigures();
}

void HomePage::awaitFigures() {
    // Covered by the page that saved: the figures wait until the home page
    // shows again, so a save never pays for them.
    if (!isVisible()) return;
    if (!figuresTimer_->isActive()) figuresWaiting_.start();
    const qint64 waited = figuresWaiting_.elapsed();
    figuresTimer_->start(int(std::clamp<qint64>(kFiguresMaxWaitMs - waited, 0, kFiguresSettleMs)));
}

bool HomePage::booksSettled() {
    return !Database::opening() && !Database::reloading();
}

void HomePage::figuresSettled() {
    // Books being opened or read again change section after section: the
    // figures wait for the last one, however long that takes.
    if (!booksSettled()) {
        figuresWaiting_.start();
        figuresTimer_->start(kFiguresSettleMs);
        return;
    }
    rebuildStrip();
}

void HomePage::rebuildStrip() {
    figuresTimer_->stop();
    const QString mode = Database::mainCTRL().homeSummaryMode();
    HomeStrip* fresh = nullptr;
    // No strip under a due login: can() refuses everything then.
    if (mode != QLatin1String("off") && can("tool.summary")) {
        std::optional<HomeSummary::Figures> figures;
        if (mode == QLatin1String("live")) {
            if ((figuresStale_ || !figures_) && booksSettled()) {
                figures_ = HomeSummary::compute(services_.figures);
                figuresStale_ = false;
                ++figuresComputed_;
            } else if (figuresStale_ || !figures_) {
                // Meanwhile the last figures (or dashes) stay.
                figuresStale_ = true;
                awaitFigures();
            }
            figures = figures_;
        }
        fresh = new HomeStrip(figures, narrow_);
    }
    strip_ = fresh;
    QWidget* framed = nullptr;
    if (fresh) {
        framed = new QWidget;
        auto* margin = new QVBoxLayout(framed);
        margin->setContentsMargins(16, 0, 16, 12);
        margin->addWidget(fresh);
    }
    setContent(stripHolder_, framed);
}

void HomePage::rebuildBanners() {
    QWidget* storage = buildStorageBanner();
    storageBanner_ = storage;
    setContent(storageBannerHolder_, storage);
    QWidget* backup = buildBackupBanner();
    backupBanner_ = backup;
    setContent(backupBannerHolder_, backup);
}

QWidget* HomePage::buildStorageBanner() {
    const QString failure = StorageService::storageCTRL().saveError();
    if (failure.isEmpty()) return nullptr;
    auto* card =
        new BannerCard(0xFFD32F2F, 0xE2C1,
                       QStringLiteral("تغییرات روی سرور ذخیره نمی‌شود؛ هر چند ثانیه دوباره تلاش می‌شود. تا وصل "
                                      "شدن سرور برنامه را نبندید.\n") +
                           failure);
    card->setObjectName(QStringLiteral("storageBanner"));
    connect(card, &QAbstractButton::clicked, this,
            [this] { openPage(QString::fromLatin1(HomePages::storagePage)); });
    auto* framed = new QWidget;
    auto* margin = new QVBoxLayout(framed);
    margin->setContentsMargins(16, 0, 16, 12);
    margin->addWidget(card);
    return framed;
}

QWidget* HomePage::buildBackupBanner() {
    quickBackup_ = nullptr;
    if (!BackupService::isBackupDue() || !can("tool.backup")) return nullptr;
    const int days = BackupService::daysSinceLastBackup();
    const QString text = days >= 0 ? QStringLiteral("آخرین پشتیبان ") + QString::number(days) +
                                         QStringLiteral(" روز پیش گرفته شده است")
                                   : QStringLiteral("هنوز از اطلاعات شما پشتیبان گرفته نشده است");
    auto* card = new BannerCard(0xFFF57C00, 0xE864, text);
    card->setObjectName(QStringLiteral("backupBanner"));
    connect(card, &QAbstractButton::clicked, this, [this] {
        openPage(QString::fromLatin1(HomePages::backupPage));
    });
    auto* quick = new QuickBackupButton;
    quick->setEnabled(!backupRunning_);
    connect(quick, &QAbstractButton::clicked, this, [this] { _runQuickBackup(); });
    card->row()->addWidget(quick, 0, Qt::AlignVCenter);
    quickBackup_ = quick;
    auto* framed = new QWidget;
    auto* margin = new QVBoxLayout(framed);
    margin->setContentsMargins(16, 0, 16, 12);
    margin->addWidget(card);
    return framed;
}

void HomePage::_openUserMenu() {
    const std::optional<Json>& user = Database::usersCTRL().currentUser();
    if (!user || !userButton_) return;
    const bool admin = UserService::isAdmin();
    if (menu_) menu_->deleteLater();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("userMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setLayoutDirection(Qt::RightToLeft);
    QAction* who = menu->addAction(JsonFields::textOf(*user, "DisplayName") + QStringLiteral("  ·  ") +
                                   (admin ? QStringLiteral("مدیر") : QStringLiteral("کاربر")));
    who->setEnabled(false);
    menu->addSeparator();
    if (admin)
        connect(menu->addAction(QStringLiteral("مدیریت کاربران")), &QAction::triggered, this,
                [this] { openPage(QStringLiteral("page.users")); });
    connect(menu->addAction(QStringLiteral("تغییر گذرواژه")), &QAction::triggered, this, [this] {
        if (const std::optional<Json>& current = Database::usersCTRL().currentUser())
            UsersList::showChangePasswordDialog(this, *current);
    });
    QAction* leave = menu->addAction(QStringLiteral("خروج از حساب"));
    leave->setObjectName(QStringLiteral("logout"));
    connect(leave, &QAction::triggered, this, [this] { _confirmLogout(); });
    menu_ = menu;
    // Red only for the sign-out entry.
    menu->setStyleSheet(QStringLiteral("QMenu::item:last { color: #E53935; }"));
    const QPoint below = userButton_->mapToGlobal(QPoint(0, userButton_->height() + 4));
    menu->setMinimumWidth(userButton_->width());
    menu->popup(below);
}

QCoro::Task<void> HomePage::_confirmLogout() {
    QPointer<HomePage> self(this);
    const bool yes = co_await AppDialog::showConfirmDialog(
        this, QColor::fromRgba(AppDialog::kDanger), 0xE9BA, QStringLiteral("خروج از حساب"),
        QStringLiteral("از حساب کاربری خود خارج می‌شوید؟"), QStringLiteral("خروج"), {.danger = true});
    if (!self || !yes) co_return;
    UserService::endSession();
}

QCoro::Task<void> HomePage::_runQuickBackup() {
    if (!services_.createBackup) {
        openPage(QString::fromLatin1(HomePages::backupPage));
        co_return;
    }
    // One backup at a time: the button stays disabled until this one ends.
    if (backupRunning_) co_return;
    backupRunning_ = true;
    if (quickBackup_) quickBackup_->setEnabled(false);
    QPointer<HomePage> self(this);
    std::function<QCoro::Task<QString>()> make = services_.createBackup;
    QString path;
    std::exception_ptr failure;
    try {
        path = co_await make();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    backupRunning_ = false;
    if (quickBackup_) quickBackup_->setEnabled(true);
    if (failure) {
        GlassToast::showGlassToast(failureText(failure), {.caption = QStringLiteral("خطا در ساخت پشتیبان"),
                                                          .context = this,
                                                          .kind = GlassToastKind::error});
        co_return;
    }
    // The file's name, whichever separator its path uses.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    GlassToast::showGlassToast(
        ElementStyle::isolatedLtr(path.mid(cut + 1)),
        {.caption = QStringLiteral("پشتیبان ساخته شد"), .context = this, .kind = GlassToastKind::success});
}

void HomePage::armMidnight() {
    const QDateTime now = Clock::current().nowLocal();
    const QDateTime next = now.date().addDays(1).startOfDay();
    midnight_->start(int(std::clamp<qint64>(now.msecsTo(next), 1, 24LL * 60 * 60 * 1000 + 1000)));
}

// The header's date, the strip's "today" and "this month" and the backup
// banner's days all change at midnight even when nothing else does. A timer
// that fires early (the clock moved back) only waits again.
void HomePage::onMidnight() {
    if (Clock::current().nowLocal().date() != shownDay_) {
        rebuildHeader();
        figuresStale_ = true; // "today" and "this month" moved on
        rebuildStrip();
        rebuildBanners();
    }
    armMidnight();
}

void HomePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(AppTheme::current().isDark() ? 0xFF14151A : 0xFFE2E1EA));
}

void HomePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (figuresStale_ && strip_ && Database::mainCTRL().homeSummaryMode() == QLatin1String("live")) rebuildStrip();
}

void HomePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (dock_) dock_->setGeometry(rect());
    const bool narrow = LedgerUi::isPhoneWidth(this);
    if (narrow != narrow_) {
        narrow_ = narrow;
        rebuildHeader();
        rebuildStrip();
    }
}

#include "moc_HomePage.cpp"
