#include "settings/Setting.h"

#include "auth/UserService.h"
#include "auth/ui/PhoneAccountPanel.h"
#include "auth/ui/UsersPanel.h"
#include "backup/BackupService.h"
#include "backup/ui/BackupPage.h"
#include "backup/ui/FactoryResetDialog.h"
#include "core/BusinessLogo.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/MainController.h"
#include "rates/ui/ExchangeRatesPanel.h"
#include "settings/SettingsParts.h"
#include "update/ui/UpdateDialog.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "server/ui/StoragePanel.h"
#include "widgets/ElementStyle.h"
#include "widgets/FailureText.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageKit.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

using namespace SettingsUi;
using TextBuilders::mutedText;
using TextBuilders::text;

namespace {

const QString kBusiness = QStringLiteral("فروشگاه");
const QString kAppearance = QStringLiteral("نمایش");
const QString kOperations = QStringLiteral("عملکرد");
const QString kRates = QStringLiteral("نرخ ارز");
const QString kStorage = QStringLiteral("دیتابیس");
const QString kUsers = QStringLiteral("کاربران");
const QString kAccount = QStringLiteral("حساب");
const QString kAbout = QStringLiteral("درباره");

constexpr int kBodyWidth = 800;

MainController& mainCTRL() {
    return Database::mainCTRL();
}

QString jobSpecText(const QString& key) {
    return JsonFields::textOf(mainCTRL().jobSpec(), key.toUtf8().constData());
}

QString defaultSvgDialog(QWidget* context) {
    return QFileDialog::getOpenFileName(context, QStringLiteral("انتخاب لوگو"), QString(),
                                        QStringLiteral("SVG (*.svg)"));
}

// A note of the danger zone: a small icon and a line of text.
QWidget* _dangerNote(char32_t icon, const QColor& colour, const QString& line) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* glyph = new QLabel;
    glyph->setPixmap(ElementStyle::glyphIcon(icon, colour, 18).pixmap(18, 18));
    layout->addWidget(glyph, 0, Qt::AlignTop);
    layout->addWidget(text(line, 13), 1);
    return row;
}

} // namespace

Setting::Setting(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Setting"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    if (!chooseSvgFile) chooseSvgFile = defaultSvgDialog;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    build();

    connect(&mainCTRL(), &DataController::changed, this, &Setting::follow);
    connect(&Database::usersCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("currentUser") || key == QLatin1String("RequireLogin")) refreshTabs();
    });
    // Colours are taken when the controls are made: a theme switch makes
    // them again. What is typed lives in the settings, so nothing is lost.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        const QString tab = currentTab();
        QWidget* old = m_content;
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
        build();
        selectTab(tab);
    });
}

void Setting::build() {
    m_fields.clear();
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleBar());

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    m_tabs->setCursor(Qt::PointingHandCursor);
    const QColor tint = accent();
    m_tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 7px 16px; margin: 0 2px; border: none; border-radius: 10px;"
                       " color: %1; background: transparent; font-size: 14px; }"
                       "QTabBar::tab:selected { color: %2; background: %3; }"
                       "QTabBar::tab:hover:!selected { background: %4; }")
            .arg(AppTheme::current().onSurfaceVariant().name(), tint.name(),
                 ElementStyle::hexWithAlpha(tint, 38),
                 ElementStyle::hexWithAlpha(tint, 16)));
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(8, 0, 8, 8);
    tabRow->addStretch(1);
    tabRow->addWidget(m_tabs, 0);
    tabRow->addStretch(1);
    column->addLayout(tabRow);

    m_stack = new QStackedWidget;
    column->addWidget(m_stack, 1);

    m_allTabs = {
        {kBusiness, _businessTab(), false},
        {kAppearance, _appearanceTab(), false},
        {kOperations, _operationsTab(), false},
        {kRates, ratesTab(), false},
        {kStorage, new StoragePanel(false), true},
        {kUsers, new UsersPanel(true), true},
        {kAccount, accountTab(), false},
        {kAbout, _aboutTab(), false},
    };
    for (const Tab& tab : m_allTabs) {
        if (tab.body->objectName().isEmpty()) tab.body->setObjectName(QStringLiteral("tab_") + tab.name);
        m_stack->addWidget(tab.body);
    }
    QTabBar* tabs = m_tabs;
    connect(tabs, &QTabBar::currentChanged, tabs, [this, tabs](int index) {
        if (index < 0 || tabs != m_tabs) return;
        if (QWidget* body = tabBody(tabs->tabText(index))) m_stack->setCurrentWidget(body);
    });
    refreshTabs();
    m_tabs->setCurrentIndex(0);
    m_stack->setCurrentWidget(m_allTabs.first().body);
    layout()->addWidget(m_content);

    refreshLogo();
    refreshBackupLine();
    if (m_version && !m_versionText.isEmpty()) m_version->setText(m_versionText);
    m_arrangement->setChips(LedgerUi::isPhoneWidth(this));
}

QWidget* Setting::titleBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);

    auto* start = new QWidget;
    auto* startRow = new QHBoxLayout(start);
    startRow->setContentsMargins(0, 0, 0, 0);
    startRow->addWidget(new AppBackButton);
    startRow->addStretch(1);

    auto* middle = new QWidget;
    auto* middleRow = new QHBoxLayout(middle);
    middleRow->setContentsMargins(0, 0, 0, 0);
    middleRow->setSpacing(6);
    middleRow->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(ElementStyle::glyphIcon(Glyphs::settings, accent(), 22).pixmap(22, 22));
    middleRow->addWidget(icon);
    TextBlock* heading = text(QStringLiteral("تنظیمات"), 18, QFont::Bold, 1);
    heading->setObjectName(QStringLiteral("pageTitle"));
    middleRow->addWidget(heading, 0, Qt::AlignVCenter);
    middleRow->addStretch(1);

    auto* end = new QWidget;
    auto* endRow = new QHBoxLayout(end);
    endRow->setContentsMargins(0, 0, 0, 0);
    endRow->setSpacing(4);
    endRow->addStretch(1);
    auto* theme = new QPushButton;
    theme->setObjectName(QStringLiteral("themeButton"));
    theme->setFlat(true);
    theme->setCursor(Qt::PointingHandCursor);
    theme->setIconSize(QSize(22, 22));
    connect(theme, &QPushButton::clicked, this, [this] { _setDarkMode(!AppTheme::current().isDark()); });
    m_themeButton = theme;
    refreshThemeButton();
    endRow->addWidget(theme);
    QAbstractButton* update =
        ButtonBuilders::iconButton(Glyphs::update, QStringLiteral("بررسی به‌روزرسانی"),
                                   [] { return AppTheme::current().onSurfaceVariant(); });
    update->setObjectName(QStringLiteral("updateButton"));
    connect(update, &QAbstractButton::clicked, this, [this] { UpdateDialog::checkForUpdateInteractive(this); });
    endRow->addWidget(update);

    // The title stays in the middle: both sides take the same room.
    const int side = std::max(start->sizeHint().width(), end->sizeHint().width());
    start->setFixedWidth(side);
    end->setFixedWidth(side);
    row->addWidget(start);
    row->addWidget(middle, 1);
    row->addWidget(end);
    return bar;
}

void Setting::refreshThemeButton() {
    const bool dark = AppTheme::current().isDark();
    m_themeButton->setIcon(ElementStyle::glyphIcon(dark ? Glyphs::lightMode : Glyphs::darkMode,
                                                   AppTheme::current().onSurfaceVariant(), 22));
    m_themeButton->setToolTip(dark ? QStringLiteral("پوسته روشن") : QStringLiteral("پوسته تیره"));
}

QWidget* Setting::_tabBody(QWidget* content) const {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 8, 16, 24);
    content->setMaximumWidth(kBodyWidth);
    row->addWidget(content, 1, Qt::AlignTop);
    scroll->setWidget(holder);
    return scroll;
}

QWidget* Setting::_field(const QString& caption, const QString& key) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* edit = new QLineEdit(jobSpecText(key));
    edit->setObjectName(QStringLiteral("field_") + key);
    edit->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    edit->setMinimumHeight(36);
    connect(edit, &QLineEdit::textEdited, this, [key](const QString& value) {
        // Memory only: whatever shows the details follows at once; the books
        // take them when saved.
        Json spec = mainCTRL().jobSpec();
        spec[key.toStdString()] = value.toStdString();
        mainCTRL().setInMemory(QStringLiteral("jobSpec"), std::move(spec));
    });
    m_fields.insert(key, edit);
    column->addWidget(edit);
    column->addWidget(mutedText(caption, 12));
    return holder;
}

QWidget* Setting::_businessTab() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* details = new SectionCard(
        Glyphs::storefront, QStringLiteral("مشخصات فروشگاه"),
        QStringLiteral("این اطلاعات در سربرگ فاکتورها و گزارش‌ها چاپ "
                       "می‌شود."));
    const std::pair<const char*, const char*> fields[] = {
        {"عنوان شغل/فروشگاه", "Title"},    {"توضیح شغل/فروشگاه", "Description"},
        {"آدرس خدمات/فروشگاه", "Address"}, {"تلفن‌های تماس", "Phones"},
        {"شماره‌های همراه", "Mobiles"},    {"نام مسئول", "Manager"},
    };
    for (const auto& [caption, key] : fields)
        details->body()->addWidget(_field(QString::fromUtf8(caption), QString::fromLatin1(key)));
    m_save = ButtonBuilders::filledButton(QStringLiteral("ذخیره‌سازی"), accent());
    m_save->setObjectName(QStringLiteral("saveJobSpec"));
    connect(m_save, &QPushButton::clicked, this, [this] { _saveJobSpec(); });
    details->body()->addWidget(m_save);
    column->addWidget(details);
    column->addWidget(_logoPicker());
    column->addStretch(1);
    return _tabBody(content);
}

QWidget* Setting::_logoPicker() {
    auto* card = new SectionCard(Glyphs::palette, QStringLiteral("لوگو فاکتور"),
                                 QStringLiteral("فقط فایل SVG. برای حذف، ضربدر گوشه تصویر را بزنید."));
    m_logo = new LogoArea;
    connect(m_logo, &LogoArea::pickRequested, this, &Setting::_pickSvgFile);
    connect(m_logo, &LogoArea::removeRequested, this, [this] { _removeLogo(); });
    connect(m_logo, &LogoArea::filesDropped, this, &Setting::dropFiles);
    card->body()->addWidget(m_logo);
    return card;
}

QWidget* Setting::_appearanceTab() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* strip = new SectionCard(Glyphs::dashboard, QStringLiteral("نوار خلاصه صفحه اصلی"),
                                  QStringLiteral("نمایش کارت‌های فروش امروز، موجودی و بدهکاران در "
                                                 "بالای "
                                                 "صفحه اصلی."));
    m_summary = new Choice({{QStringLiteral("live"), QStringLiteral("زنده")},
                            {QStringLiteral("static"), QStringLiteral("ثابت")},
                            {QStringLiteral("off"), QStringLiteral("خاموش")}},
                           mainCTRL().homeSummaryMode());
    m_summary->setObjectName(QStringLiteral("summaryChoice"));
    connect(m_summary, &Choice::chosen, this, [this](const QString& value) {
        [](QPointer<Setting> self, QString value) -> QCoro::Task<void> {
            QCoro::Task<WriteOutcome> writing = mainCTRL().setHomeSummaryMode(value);
            const WriteOutcome outcome = co_await std::move(writing);
            if (self) self->tell(outcome, QString(), QStringLiteral("نوار خلاصه ذخیره نشد"));
        }(this, value);
    });
    strip->body()->addWidget(m_summary);
    column->addWidget(strip);

    auto* arrangement = new SectionCard(
        Glyphs::tune, QStringLiteral("جهت چیدمان صفحه اصلی"),
        QStringLiteral("کاشی‌ها از راست یا از چپ؛ لیستی به شکل جدول، هر بخش یک ستون از ردیف‌ها؛ بالا "
                       "به "
                       "پایین هر بخش "
                       "یک ستون از کاشی‌ها زیر نام آن؛ پایین به بالا به شکل داک پایین صفحه مانند مک، که "
                       "هر "
                       "بخش با "
                       "بردن نشانگر روی آن یا کلیک باز می‌شود."));
    m_arrangement =
        new Choice({{QStringLiteral("rtl"), QStringLiteral("راست به چپ"), Glyphs::arrowBack},
                    {QStringLiteral("ltr"), QStringLiteral("چپ به راست"), Glyphs::arrowForward},
                    {QStringLiteral("ttb"), QStringLiteral("بالا به پایین"), Glyphs::arrowDownward},
                    {QStringLiteral("list"), QStringLiteral("لیستی"), Glyphs::viewList},
                    {QStringLiteral("btt"), QStringLiteral("پایین به بالا"), Glyphs::arrowUpward}},
                   mainCTRL().homeDirection());
    m_arrangement->setObjectName(QStringLiteral("arrangementChoice"));
    connect(m_arrangement, &Choice::chosen, this, [this](const QString& value) {
        [](QPointer<Setting> self, QString value) -> QCoro::Task<void> {
            QCoro::Task<WriteOutcome> writing = mainCTRL().setHomeDirection(value);
            const WriteOutcome outcome = co_await std::move(writing);
            if (self) self->tell(outcome, QString(), QStringLiteral("چیدمان ذخیره نشد"));
        }(this, value);
    });
    arrangement->body()->addWidget(m_arrangement);
    column->addWidget(arrangement);
    column->addStretch(1);
    return _tabBody(content);
}

QWidget* Setting::_operationsTab() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* production =
        new SectionCard(Glyphs::precisionManufacturing, QStringLiteral("تولید کالا"), QString());
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(QStringLiteral("اجازه موجودی منفی در تولید"), 14, QFont::Medium));
    texts->addWidget(mutedText(QStringLiteral("اگر فعال باشد، تولید با وجود کمبود اجزا انجام "
                                              "می‌شود "
                                              "(موجودی منفی می‌شود)."),
                               12));
    rowLayout->addLayout(texts, 1);
    m_negativeStock = new SwitchToggle(mainCTRL().allowNegativeStock());
    m_negativeStock->setAccent(accent);
    m_negativeStock->setObjectName(QStringLiteral("allowNegativeStock"));
    connect(m_negativeStock, &SwitchToggle::flipped, this, [this](bool wanted) {
        m_negativeStock->setOn(wanted);
        [](QPointer<Setting> self, bool wanted) -> QCoro::Task<void> {
            QCoro::Task<WriteOutcome> writing =
                mainCTRL().writeSetting(QStringLiteral("allowNegativeStock"), wanted);
            const WriteOutcome outcome = co_await std::move(writing);
            if (self) self->tell(outcome, QString(), QStringLiteral("تنظیم تولید ذخیره نشد"));
        }(this, wanted);
    });
    rowLayout->addWidget(m_negativeStock, 0, Qt::AlignVCenter);
    production->body()->addWidget(row);
    column->addWidget(production);

    auto* backup = new SectionCard(Glyphs::backup, QStringLiteral("پشتیبان‌گیری"),
                                   QStringLiteral("ساخت نسخه پشتیبان، بازیابی و پشتیبان خودکار روزانه."));
    m_backupLine = text(QString(), 14, QFont::Medium);
    m_backupLine->setObjectName(QStringLiteral("backupLine"));
    backup->body()->addWidget(m_backupLine);
    QPushButton* open = ButtonBuilders::outlinedButton(
        QStringLiteral("باز کردن صفحه پشتیبان‌گیری"), accent());
    open->setObjectName(QStringLiteral("openBackupPage"));
    connect(open, &QPushButton::clicked, this, [this] { PageKit::openPage(this, new BackupPage); });
    backup->body()->addWidget(open, 0, Qt::AlignLeading);
    column->addWidget(backup);

    column->addWidget(_dangerZone());
    column->addStretch(1);
    return _tabBody(content);
}

QWidget* Setting::_dangerZone() {
    const LedgerTones tones = LedgerTones::of();
    auto* card =
        new SectionCard(Glyphs::warning, QStringLiteral("عملیات خطرناک"),
                        QStringLiteral("پاک کردن کامل اطلاعات و بازگشت برنامه به حالت روز نصب"), true);
    card->setObjectName(QStringLiteral("dangerZone"));
    card->body()->addWidget(_dangerNote(
        Glyphs::checkCircle, tones.inflow(),
        QStringLiteral(
            "پیش از پاک‌سازی یک نسخه پشتیبان کامل ساخته می‌شود")));
    card->body()->addWidget(
        _dangerNote(Glyphs::checkCircle, tones.inflow(),
                    QStringLiteral("نسخه‌های پشتیبان قبلی حذف نمی‌شوند")));
    card->body()->addWidget(_dangerNote(
        Glyphs::error, tones.danger(),
        QStringLiteral("همه فاکتورها، اشخاص، کالاها و حساب‌ها پاک "
                       "می‌شوند")));
    QPushButton* reset =
        ButtonBuilders::filledButton(QStringLiteral("بازگردانی به تنظیمات کارخانه"), tones.danger());
    reset->setObjectName(QStringLiteral("factoryReset"));
    reset->setIcon(ElementStyle::glyphIcon(Glyphs::restartAlt, Qt::white, 18));
    connect(reset, &QPushButton::clicked, this, [this] { FactoryResetDialog::runFactoryResetFlow(this); });
    card->body()->addWidget(reset, 0, Qt::AlignLeading);
    m_danger = card;
    return card;
}

QWidget* Setting::ratesTab() {
    return new ExchangeRatesPanel;
}

QWidget* Setting::accountTab() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* card = new SectionCard(Glyphs::accountCircle, QStringLiteral("حساب"), QString());
    card->body()->addWidget(new PhoneAccountPanel);
    column->addWidget(card);
    column->addStretch(1);
    return _tabBody(content);
}

QWidget* Setting::_aboutTab() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* version = new SectionCard(Glyphs::info, QStringLiteral("نسخه برنامه"), QString());
    m_version = text(QStringLiteral("—"), 26, QFont::Bold);
    m_version->setObjectName(QStringLiteral("versionText"));
    m_version->setHorizontalAlignment(Qt::AlignHCenter);
    version->body()->addWidget(m_version);
    QPushButton* check = ButtonBuilders::tonalButton(QStringLiteral("بررسی به‌روزرسانی برنامه"), accent());
    check->setObjectName(QStringLiteral("checkForUpdate"));
    connect(check, &QPushButton::clicked, this, [this] { UpdateDialog::checkForUpdateInteractive(this); });
    version->body()->addWidget(check, 0, Qt::AlignHCenter);
    column->addWidget(version);

    auto* about = new SectionCard(Glyphs::storefront, QStringLiteral("درباره"), QString());
    m_aboutTitle = text(jobSpecText(QStringLiteral("Title")), 16, QFont::Bold);
    m_aboutTitle->setObjectName(QStringLiteral("aboutTitle"));
    m_aboutTitle->setHorizontalAlignment(Qt::AlignHCenter);
    about->body()->addWidget(m_aboutTitle);
    TextBlock* maker = mutedText(QStringLiteral("Tovinel — ZUMRA"), 13);
    maker->setHorizontalAlignment(Qt::AlignHCenter);
    about->body()->addWidget(maker);
    column->addWidget(about);
    column->addStretch(1);
    return _tabBody(content);
}

QStringList Setting::tabNames() const {
    QStringList names;
    for (int i = 0; i < m_tabs->count(); ++i)
        names << m_tabs->tabText(i);
    return names;
}

QString Setting::currentTab() const {
    return m_tabs->tabText(m_tabs->currentIndex());
}

void Setting::selectTab(const QString& name) {
    const int index = int(tabNames().indexOf(name));
    if (index >= 0) m_tabs->setCurrentIndex(index);
}

QWidget* Setting::tabBody(const QString& name) const {
    for (const Tab& tab : m_allTabs)
        if (tab.name == name) return tab.body;
    return nullptr;
}

QLineEdit* Setting::field(const QString& key) const {
    return m_fields.value(key);
}

void Setting::refreshTabs() {
    const bool admin = UserService::isAdmin();
    const QString current = m_tabs->count() ? currentTab() : QString();
    QStringList wanted;
    for (const Tab& tab : m_allTabs)
        if (admin || !tab.adminOnly) wanted << tab.name;
    m_danger->setVisible(admin);
    if (wanted == tabNames()) return;
    {
        const QSignalBlocker blocker(m_tabs);
        while (m_tabs->count())
            m_tabs->removeTab(0);
        for (const QString& name : wanted)
            m_tabs->addTab(name);
    }
    // The tab shown stays when it still may be; otherwise the first.
    const int index = std::max(0, int(wanted.indexOf(current)));
    m_tabs->setCurrentIndex(index);
    m_stack->setCurrentWidget(tabBody(wanted[index]));
}

void Setting::follow(const QString& key) {
    if (key == QLatin1String("jobSpec")) {
        m_aboutTitle->setText(jobSpecText(QStringLiteral("Title")));
        // Books read again (another computer saved them) show in the fields,
        // so that what is saved next is what they show; the field being typed
        // in keeps its text.
        for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
            const QString value = jobSpecText(it.key());
            if (!it.value()->hasFocus() && it.value()->text() != value) it.value()->setText(value);
        }
    } else if (key == QLatin1String("logoPath")) {
        refreshLogo();
    } else if (key == QLatin1String("homeSummaryMode")) {
        m_summary->setSelected(mainCTRL().homeSummaryMode());
    } else if (key == QLatin1String("homeDirection")) {
        m_arrangement->setSelected(mainCTRL().homeDirection());
    } else if (key == QLatin1String("allowNegativeStock")) {
        m_negativeStock->setOn(mainCTRL().allowNegativeStock());
    } else if (key == QLatin1String("lastBackupAt")) {
        refreshBackupLine();
    }
}

void Setting::refreshLogo() {
    const std::optional<QByteArray> svg = BusinessLogo::read(mainCTRL().logoPath());
    m_logo->setLogo(svg.value_or(QByteArray()));
}

void Setting::refreshBackupLine() {
    const std::int64_t last = mainCTRL().lastBackupAt();
    const int days = BackupService::daysSinceLastBackup();
    QString line;
    if (last <= 0)
        line = QStringLiteral("تا کنون پشتیبانی گرفته نشده است.");
    else if (days > 0)
        line = QStringLiteral("آخرین پشتیبان: ") + QString::number(days) + QStringLiteral(" روز پیش");
    else
        line = QStringLiteral("آخرین پشتیبان: امروز");
    m_backupLine->setText(line);
    const LedgerTones tones = LedgerTones::of();
    m_backupColour = BackupService::isBackupDue() ? tones.warning() : tones.inflow();
    m_backupLine->setColor(m_backupColour);
}

void Setting::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    _loadVersion();
    // A path whose file is gone, or that is not this computer's own logo
    // file, shows the prompt; the books keep what they hold.
    if (!mainCTRL().logoPath().isEmpty() && !BusinessLogo::read(mainCTRL().logoPath()))
        mainCTRL().setInMemory(QStringLiteral("logoPath"), Json(""));
}

void Setting::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_arrangement->setChips(LedgerUi::isPhoneWidth(this));
}

void Setting::tell(const WriteOutcome& outcome, const QString& success, const QString& failureCaption) {
    if (outcome.isStored()) {
        if (!success.isEmpty())
            GlassToast::showGlassToast(
                success, {.caption = QString(), .context = this, .kind = GlassToastKind::success});
        return;
    }
    // Kept for the server: told where every kept change is.
    if (outcome.isKept()) return;
    if (outcome.status == WriteOutcome::Status::queued) {
        if (!success.isEmpty())
            GlassToast::showGlassToast(outcome.reason,
                                       {.caption = QString(), .context = this, .kind = GlassToastKind::info});
        return;
    }
    Database::logWarning(failureCaption + QStringLiteral(": ") + outcome.reason);
    GlassToast::showGlassToast(outcome.reason,
                               {.caption = failureCaption, .context = this, .kind = GlassToastKind::warning});
}

QCoro::Task<void> Setting::_saveJobSpec() {
    if (m_saving) co_return;
    m_saving = true;
    m_save->setEnabled(false);
    QPointer<Setting> self(this);
    // The details hold phone numbers: the log names the key, not the values.
    Database::logNotice(QStringLiteral("Saving the business details (jobSpec)"));
    QCoro::Task<WriteOutcome> writing =
        mainCTRL().writeSetting(QStringLiteral("jobSpec"), mainCTRL().jobSpec());
    const WriteOutcome outcome = co_await std::move(writing);
    if (!self) co_return;
    m_saving = false;
    m_save->setEnabled(true);
    tell(outcome, QStringLiteral("ذخیره‌سازی با موفقیت انجام شد"),
         QStringLiteral("مشخصات ذخیره نشد"));
}

void Setting::_pickSvgFile() {
    const QString path = chooseSvgFile ? chooseSvgFile(this) : QString();
    if (!path.isEmpty()) _saveLogo(path);
}

void Setting::dropFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    if (!BusinessLogo::isSvgName(paths.first())) {
        GlassToast::showGlassToast(QStringLiteral("فقط فایل SVG قابل قبول است"),
                                   {.caption = QString(), .context = this, .kind = GlassToastKind::warning});
        return;
    }
    _saveLogo(paths.first());
}

QCoro::Task<void> Setting::_saveLogo(QString source) {
    if (m_savingLogo) co_return;
    m_savingLogo = true;
    try {
        BusinessLogo::copyIn(source);
    } catch (...) {
        m_savingLogo = false;
        GlassToast::showGlassToast(
            failureText(std::current_exception()),
            {.caption = QStringLiteral("خطا در ذخیره لوگو"), .context = this, .kind = GlassToastKind::error});
        co_return;
    }
    QPointer<Setting> self(this);
    QCoro::Task<WriteOutcome> writing =
        mainCTRL().writeSetting(QStringLiteral("logoPath"), Json(BusinessLogo::target().toStdString()));
    const WriteOutcome outcome = co_await std::move(writing);
    if (!self) co_return;
    m_savingLogo = false;
    // The path may be the same; the file is new.
    refreshLogo();
    tell(outcome, QStringLiteral("لوگو با موفقیت ذخیره شد"), QStringLiteral("خطا در ذخیره لوگو"));
}

QCoro::Task<void> Setting::_removeLogo() {
    QPointer<Setting> self(this);
    QCoro::Task<WriteOutcome> writing = mainCTRL().writeSetting(QStringLiteral("logoPath"), Json(""));
    const WriteOutcome outcome = co_await std::move(writing);
    if (self) tell(outcome, QString(), QStringLiteral("حذف لوگو ذخیره نشد"));
}

QCoro::Task<void> Setting::_setDarkMode(bool dark) {
    if (dark == AppTheme::current().isDark()) co_return;
    QPointer<Setting> self(this);
    QCoro::Task<WriteOutcome> writing = mainCTRL().setDarkMode(dark);
    const WriteOutcome outcome = co_await std::move(writing);
    if (self) tell(outcome, QString(), QStringLiteral("پوسته ذخیره نشد"));
}

void Setting::_loadVersion() {
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) {
        Database::logError(QStringLiteral("Could not read package info: no version is set"));
        return;
    }
    m_versionText = version;
    m_version->setText(version);
}

#include "moc_Setting.cpp"
