#include "auth/ui/PhoneLoginPage.h"

#include "auth/AccountService.h"
#include "auth/ui/CountryPicker.h"
#include "auth/ui/RainbowBackdrop.h"
#include "auth/ui/SignInCard.h"
#include "auth/ui/SignInNotice.h"
#include "auth/ui/SignInStyle.h"
#include "auth/ui/ServerDialogSeams.h"
#include "storage/StorageService.h"
#include "widgets/AppTheme.h"
#include "widgets/BooksOpeningView.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/FailureText.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/PageKit.h"
#include "widgets/PageOrderTraversalPolicy.h"
#include "widgets/PrimaryButton.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ViewerAllowed.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <exception>

using namespace SignInStyle;
using ButtonBuilders::filledButton;
using ButtonBuilders::outlinedButton;
using ButtonBuilders::textButton;
using ButtonBuilders::tonalButton;
using PageKit::clearLayout;
using TextBuilders::themedText;

namespace {

constexpr int kPhoneCardWidth = 440;
constexpr int kPhoneLength = 18;
constexpr int kFocusMs = 180;

// The country of the phone box: its mark, "+" and the dial code in bold,
// and a drop-down arrow, left to right.
class CountryButton final : public QAbstractButton {
  public:
    CountryButton() {
        setObjectName(QStringLiteral("countryButton"));
        setLayoutDirection(Qt::LeftToRight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        ElementStyle::followTheme(this);
    }
    void setCountry(const PhoneCountry& country) {
        m_country = &country;
        setText(country.iso.toString() + QLatin1Char(' ') + dial());
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        return {int(12 + CountryMark::kWidth + 8 + ElementStyle::advance(dial(), font()) + 2 + 22 + 6), 48};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = isEnabled() ? AppTheme::current().text() : AppTheme::current().disabledText();
        if ((underMouse() || hasFocus()) && isEnabled()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ElementStyle::withAlpha(teal(), hasFocus() ? 36 : 20));
            painter.drawRoundedRect(QRectF(rect()).adjusted(4, 5, -2, -5), 10, 10);
        }
        const qreal middle = height() / 2.0;
        QRectF mark(12, middle - CountryMark::kHeight / 2, CountryMark::kWidth, CountryMark::kHeight);
        CountryMark::paint(painter, mark, m_country->iso, ink);
        const QFont bold = font();
        const QFontMetricsF metrics(bold);
        const qreal left = mark.right() + 8;
        ElementStyle::drawRun(painter, left, middle + (metrics.ascent() - metrics.descent()) / 2, dial(),
                              bold, ink, Qt::LeftToRight);
        const qreal arrow = left + metrics.horizontalAdvance(dial()) + 2;
        ElementStyle::drawGlyph(painter, QRectF(arrow, middle - 11, 22, 22), Glyphs::arrowDropDown, 22, ink);
    }

  private:
    QString dial() const { return m_country ? QLatin1Char('+') + m_country->dialCode.toString() : QString(); }
    QFont font() const { return ElementStyle::font(16, QFont::Bold); }

    const PhoneCountry* m_country = nullptr;
};

// The phone box: the country button and the phone field in one rounded
// outline, 2 wide in teal while the field has the focus and 1 wide in the
// line tone otherwise, changing over 180 ms.
class PhoneBox final : public QWidget {
  public:
    PhoneBox(CountryButton* country, QLineEdit* field)
        : m_field(field), m_focus(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("phoneBox"));
        setLayoutDirection(Qt::LeftToRight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(0);
        row->addWidget(country);
        auto* divider = new QWidget;
        divider->setFixedWidth(1);
        divider->setObjectName(QStringLiteral("phoneDivider"));
        m_divider = divider;
        row->addWidget(divider);
        row->addWidget(field, 1);
        m_focus->setDuration(kFocusMs);
        connect(m_focus, &QVariantAnimation::valueChanged, this, [this] { update(); });
        field->installEventFilter(this);
        ElementStyle::followTheme(this);
        restyle();
    }
    void restyle() {
        m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(line().name(QColor::HexArgb)));
        update();
    }
    qreal focusAmount() const {
        return m_focus->state() == QAbstractAnimation::Running ? m_focus->currentValue().toReal() : m_at;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            animateTo(event->type() == QEvent::FocusIn ? 1.0 : 0.0);
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal t = focusAmount();
        const QColor from = line();
        const QColor to = teal();
        const QColor edge = QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                                             from.greenF() + (to.greenF() - from.greenF()) * t,
                                             from.blueF() + (to.blueF() - from.blueF()) * t,
                                             from.alphaF() + (to.alphaF() - from.alphaF()) * t);
        const qreal stroke = 1 + t;
        painter.setPen(QPen(edge, stroke));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = stroke / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 14, 14);
    }

  private:
    void animateTo(qreal target) {
        const qreal now = focusAmount();
        m_at = target;
        m_focus->stop();
        m_focus->setStartValue(now);
        m_focus->setEndValue(target);
        m_focus->start();
    }

    QLineEdit* m_field;
    QWidget* m_divider = nullptr;
    QVariantAnimation* m_focus;
    qreal m_at = 0;
};

QWidget* centredRow(QList<QWidget*> items, Qt::LayoutDirection direction) {
    auto* holder = new QWidget;
    holder->setLayoutDirection(direction);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch();
    for (QWidget* item : items)
        row->addWidget(item, 0, Qt::AlignVCenter);
    row->addStretch();
    return holder;
}

} // namespace

PhoneLoginPage::PhoneLoginPage(QWidget* parent) : QWidget(parent), m_country(&PhoneNumbers::iranCountry()) {
    setObjectName(QStringLiteral("PhoneLoginPage"));
    setLayoutDirection(Qt::RightToLeft);
    // The phone and unlock steps stay usable while the books are read-only.
    viewerEditableScreen(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new RainbowBackdrop;
    root->addWidget(backdrop);
    auto* backdropLayout = new QVBoxLayout(backdrop);
    backdropLayout->setContentsMargins(0, 0, 0, 0);
    m_card = new SignInCard(SignInCard::Frame::rainbow, kPhoneCardWidth);
    backdropLayout->addWidget(m_card->centredInScroll());
    m_card->column()->addWidget(badge(Glyphs::accountBalanceWallet));
    m_phoneStep = buildPhoneStep();
    m_unlockStep = buildUnlockStep();
    m_card->column()->addWidget(m_phoneStep);
    m_card->column()->addWidget(m_unlockStep);
    // Shown once the books report a section opened, while an action waits
    // for them.
    m_opening = new BooksOpeningView;
    m_opening->hide();
    connect(m_opening, &BooksOpeningView::progressed, this, [this] { m_opening->setVisible(m_busy); });
    m_card->column()->addWidget(m_opening);
    selectCountry(*m_country);

    // The last confirmed number comes back ready to confirm again.
    const QString last = AccountService::lastPhone();
    if (const PhoneCountry* country = PhoneNumbers::countryOfPhone(last)) {
        selectCountry(*country);
        m_phoneField->setText(last.mid(1 + country->dialCode.size()));
    }

    StorageController& storage = StorageService::storageCTRL();
    connect(&storage, &StorageController::changed, this, [this](const QString& field) {
        static const QStringList watched{QStringLiteral("kind"),       QStringLiteral("problem"),
                                         QStringLiteral("openError"),  QStringLiteral("saveError"),
                                         QStringLiteral("lockedMeta"), QStringLiteral("settings")};
        if (watched.contains(field)) refresh();
    });
    connect(&AccountService::accountCTRL(), &AccountController::changed, this, [this](const QString& field) {
        if (field == QLatin1String("lockReason") || field == QLatin1String("locked")) refresh();
    });
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { restyle(); });
    restyle();
    PageOrderTraversalPolicy::install(this);
}

QWidget* PhoneLoginPage::buildPhoneStep() {
    auto* step = new QWidget;
    step->setObjectName(QStringLiteral("phoneStep"));
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    TextBlock* title = themedText(QStringLiteral("ورود به توینل"), 26, QFont::Bold, &teal, Qt::AlignHCenter);
    column->addWidget(title);
    column->addWidget(themedText(QStringLiteral("هر شماره همراه، دفتر حساب جداگانه‌ی خودش را دارد"), 14,
                                 QFont::Normal, &muted, Qt::AlignHCenter));

    m_lockArea = new QWidget;
    m_lockArea->setObjectName(QStringLiteral("lockArea"));
    m_lockLayout = new QVBoxLayout(m_lockArea);
    m_lockLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_lockArea);

    column->addWidget(themedText(QStringLiteral("شماره همراه"), 14, QFont::Medium, &TextBuilders::themeText));
    auto* country = new CountryButton;
    country->setCountry(*m_country);
    m_countryButton = country;
    m_phoneField = new QLineEdit;
    m_phoneField->setObjectName(QStringLiteral("phoneField"));
    m_phoneField->setLayoutDirection(Qt::LeftToRight);
    m_phoneField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_phoneField->setMaxLength(kPhoneLength);
    m_phoneField->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9۰-۹٠-٩ ]*")), m_phoneField));
    m_phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phoneField->setFont(ElementStyle::font(18, QFont::Medium));
    m_phoneBox = new PhoneBox(country, m_phoneField);
    column->addWidget(m_phoneBox);
    setFocusProxy(m_phoneField);

    m_connectionNotice = new SignInNotice(
        {.tone = danger(),
         .icon = Glyphs::cloudOff,
         .lines = {QStringLiteral(
             "پایگاه داده این کامپیوتر روی سرور PostgreSQL است و تا وصل نشود، ورود ممکن نیست.")}});
    m_connectionNotice->setObjectName(QStringLiteral("connectionNotice"));
    column->addWidget(m_connectionNotice);

    m_confirmButton = new PrimaryButton(QStringLiteral("ورود"), Glyphs::login);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    column->addWidget(m_confirmButton);

    auto* errors = new QWidget;
    m_phoneErrorSlot = new QVBoxLayout(errors);
    m_phoneErrorSlot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(errors);

    connect(country, &QAbstractButton::clicked, this, [this] { chooseCountry(); });
    connect(m_phoneField, &QLineEdit::textChanged, this, [this] { setError(std::nullopt); });
    connect(m_phoneField, &QLineEdit::returnPressed, this, [this] { confirm(); });
    connect(m_confirmButton, &QAbstractButton::clicked, this, [this] { confirm(); });
    return step;
}

QWidget* PhoneLoginPage::buildUnlockStep() {
    auto* step = new QWidget;
    step->setObjectName(QStringLiteral("unlockStep"));
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    column->addWidget(themedText(QStringLiteral("رمز دفتر"), 26, QFont::Bold, &teal, Qt::AlignHCenter));
    column->addWidget(themedText(QStringLiteral("اطلاعات این دفتر روی سرور با رمز محافظت می‌شود"), 14,
                                 QFont::Normal, &muted, Qt::AlignHCenter));
    auto* phoneIcon = new IconBox(kPhoneHandsetGlyph, muted(), IconBox::Look{.box = 20, .glyphSize = 20});
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, phoneIcon,
            [phoneIcon] { phoneIcon->setColour(muted()); });
    m_storedPhone = themedText(QString(), 16, QFont::DemiBold, &TextBuilders::themeText);
    m_storedPhone->setObjectName(QStringLiteral("storedPhone"));
    m_storedPhone->setLayoutDirection(Qt::LeftToRight);
    m_storedPhone->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    column->addWidget(centredRow({phoneIcon, m_storedPhone}, Qt::LeftToRight));

    auto* keyIcon = new IconBox(Glyphs::key, AppTheme::current().text(), IconBox::Look{.box = 18, .glyphSize = 18});
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, keyIcon,
            [keyIcon] { keyIcon->setColour(AppTheme::current().text()); });
    auto* label = new QWidget;
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(6);
    labelRow->addWidget(keyIcon);
    labelRow->addWidget(themedText(QStringLiteral("رمز دفتر"), 14, QFont::Medium, &TextBuilders::themeText), 1);
    column->addWidget(label);

    m_passwordField = new QLineEdit;
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_showPassword = m_passwordField->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_showPassword->setObjectName(QStringLiteral("showPassword"));
    column->addWidget(m_passwordField);

    m_remember = new QCheckBox(QStringLiteral("روی این دستگاه به خاطر سپرده شود"));
    m_remember->setObjectName(QStringLiteral("rememberBox"));
    m_remember->setChecked(true);
    m_remember->setFont(ElementStyle::font(14));
    column->addWidget(m_remember);

    auto* errors = new QWidget;
    m_unlockErrorSlot = new QVBoxLayout(errors);
    m_unlockErrorSlot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(errors);

    m_openButton = new PrimaryButton(QStringLiteral("باز کردن دفتر"), Glyphs::lockOpen);
    m_openButton->setObjectName(QStringLiteral("openButton"));
    column->addWidget(m_openButton);
    QPushButton* settings = textButton(QStringLiteral("تنظیمات اتصال"), teal());
    settings->setObjectName(QStringLiteral("unlockSettingsButton"));
    m_unlockSettings = settings;
    column->addWidget(centredRow({settings}, Qt::RightToLeft));

    connect(m_showPassword, &QAction::triggered, this, [this] {
        m_passwordShown = !m_passwordShown;
        restyle();
    });
    connect(m_passwordField, &QLineEdit::textChanged, this, [this] { setError(std::nullopt); });
    connect(m_passwordField, &QLineEdit::returnPressed, this, [this] { openWithPassword(); });
    connect(m_openButton, &QAbstractButton::clicked, this, [this] { openWithPassword(); });
    connect(settings, &QPushButton::clicked, this, [this] { connectionSettings(); });
    return step;
}

bool PhoneLoginPage::showsUnlockStep() const {
    return StorageService::storageCTRL().lockedMeta() && !AccountService::storedPhone().isEmpty();
}

QString PhoneLoginPage::lengthMessage(const PhoneCountry& country) {
    const QString count = country.minLength == country.maxLength
                              ? QString::number(country.minLength)
                              : QString::number(country.minLength) + QStringLiteral(" تا ") +
                                    QString::number(country.maxLength);
    return QStringLiteral("شماره همراه برای ") + PhoneNumbers::countryNameFa(country) +
           QStringLiteral(" باید ") + PhoneNumbers::faDigits(count) + QStringLiteral(" رقم باشد");
}

void PhoneLoginPage::selectCountry(const PhoneCountry& country) {
    m_country = &country;
    static_cast<CountryButton*>(m_countryButton)->setCountry(country);
    m_phoneField->setPlaceholderText(country.iso == u"IR" ? QStringLiteral("912 345 6789")
                                                          : QStringLiteral("Phone number"));
}

void PhoneLoginPage::setBusy(bool busy) {
    // Disabling the focused field moves the focus on; it comes back after.
    if (busy) m_focusBeforeBusy = QApplication::focusWidget();
    m_busy = busy;
    if (busy) {
        m_opening->follow();
    } else {
        m_opening->stopFollowing();
        m_opening->hide();
    }
    refresh();
    if (busy) return;
    QWidget* back = m_focusBeforeBusy;
    m_focusBeforeBusy = nullptr;
    if (back && isAncestorOf(back) && back->isEnabled() && back->isVisible()) back->setFocus();
}

void PhoneLoginPage::setError(const std::optional<QString>& error) {
    if (error == m_error) return;
    m_error = error;
    for (QVBoxLayout* slot : {m_phoneErrorSlot, m_unlockErrorSlot}) {
        clearLayout(slot);
        if (!m_error) continue;
        auto* notice = new SignInNotice({.tone = danger(), .icon = Glyphs::error, .lines = {*m_error}});
        notice->setObjectName(QStringLiteral("errorNotice"));
        slot->addWidget(notice);
    }
}

void PhoneLoginPage::refresh() {
    const StorageController& storage = StorageService::storageCTRL();
    const bool unlock = showsUnlockStep();
    const bool stepChanges = m_unlockStep->isVisibleTo(this) != unlock;
    m_phoneStep->setVisible(!unlock);
    m_unlockStep->setVisible(unlock);
    if (unlock) m_storedPhone->setText(PhoneNumbers::prettyPhone(AccountService::storedPhone()));

    const bool problem = !storage.connectionProblem().isEmpty();
    m_connectionNotice->setVisible(problem);
    m_phoneField->setEnabled(!m_busy && !problem);
    m_countryButton->setEnabled(!m_busy && !problem);
    // The main button has no action while the server cannot be used.
    m_confirmButton->setEnabled(!problem);
    m_confirmButton->setBusy(m_busy);
    m_openButton->setBusy(m_busy);
    m_passwordField->setEnabled(!m_busy);
    m_remember->setEnabled(!m_busy);
    m_unlockSettings->setEnabled(!m_busy);
    rebuildLockArea();
    m_lockArea->setEnabled(!m_busy);
    if (stepChanges || (!m_busy && !QApplication::focusWidget())) focusStep();
}

void PhoneLoginPage::rebuildLockArea() {
    const AccountController& account = AccountService::accountCTRL();
    const StorageController& storage = StorageService::storageCTRL();
    // Built again only when what it shows changed, so that a redraw keeps
    // the focus on its buttons.
    const QString shown = account.lockReason() + QChar(1) + QString::number(account.locked()) + QChar(1) +
                          storage.openError() + QChar(1) + QString::number(storage.lockedMeta().has_value()) +
                          QChar(1) + storage.settings().display() + QChar(1) +
                          QString::number(AppTheme::current().isDark());
    if (shown == m_lockShown) return;
    m_lockShown = shown;
    clearLayout(m_lockLayout);
    if (account.lockReason().isEmpty()) return;
    if (!storage.openError().isEmpty()) {
        m_lockLayout->addWidget(storageNotice());
        return;
    }
    QList<QWidget*> actions;
    if (account.locked()) {
        QPushButton* again = tonalButton(QStringLiteral("تلاش دوباره"), warning());
        again->setObjectName(QStringLiteral("retryButton"));
        connect(again, &QPushButton::clicked, this, [this] { retry(); });
        actions << again;
    }
    auto* notice = new SignInNotice(
        {.tone = warning(), .icon = Glyphs::warning, .lines = {account.lockReason()}, .actions = actions});
    notice->setObjectName(QStringLiteral("lockNotice"));
    m_lockLayout->addWidget(notice);
}

QWidget* PhoneLoginPage::storageNotice() {
    const StorageController& storage = StorageService::storageCTRL();
    const bool sealed = storage.lockedMeta().has_value();
    const QColor tone = sealed ? accent() : warning();

    auto* server = new QWidget;
    server->setLayoutDirection(Qt::LeftToRight);
    auto* serverRow = new QHBoxLayout(server);
    serverRow->setContentsMargins(0, 0, 0, 0);
    serverRow->setSpacing(6);
    serverRow->addWidget(new IconBox(Glyphs::dns, tone, IconBox::Look{.box = 16, .glyphSize = 16}));
    auto* address = new TextBlock(storage.settings().display());
    address->setObjectName(QStringLiteral("serverAddress"));
    address->setLayoutDirection(Qt::LeftToRight);
    QFont mono = ElementStyle::designFont(QStringLiteral("JetBrainsMono"), 13);
    address->setTextFont(mono);
    address->setColor(tone);
    serverRow->addWidget(address, 1);

    QList<QWidget*> actions;
    if (sealed) {
        QPushButton* unlock = filledButton(QStringLiteral("وارد کردن رمز دفتر"), tone);
        unlock->setObjectName(QStringLiteral("unlockDialogButton"));
        connect(unlock, &QPushButton::clicked, this, [this] { unlockByDialog(); });
        actions << unlock;
    } else {
        QPushButton* again = tonalButton(QStringLiteral("تلاش دوباره"), tone);
        again->setObjectName(QStringLiteral("retryButton"));
        connect(again, &QPushButton::clicked, this, [this] { retry(); });
        actions << again;
    }
    QPushButton* settings = outlinedButton(QStringLiteral("تنظیمات اتصال"), tone);
    settings->setObjectName(QStringLiteral("settingsButton"));
    connect(settings, &QPushButton::clicked, this, [this] { connectionSettings(); });
    actions << settings;

    auto* notice = new SignInNotice({.tone = tone,
                                     .icon = sealed ? Glyphs::lock : Glyphs::cloudOff,
                                     .heading = sealed ? QStringLiteral("دفتر رمز دارد")
                                                       : QStringLiteral("اتصال به پایگاه داده برقرار نشد"),
                                     .lines = {storage.openError()},
                                     .extras = {server},
                                     .actions = actions});
    notice->setObjectName(QStringLiteral("storageNotice"));
    return notice;
}

void PhoneLoginPage::restyle() {
    styleField(m_passwordField, teal());
    m_passwordField->setEchoMode(m_passwordShown ? QLineEdit::Normal : QLineEdit::Password);
    m_showPassword->setIcon(
        ElementStyle::glyphIcon(m_passwordShown ? Glyphs::visibilityOff : Glyphs::visibility, muted()));
    m_showPassword->setToolTip(m_passwordShown ? QStringLiteral("پنهان کردن رمز")
                                               : QStringLiteral("نمایش رمز"));
    m_phoneField->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0 10px;"
                       " min-height: 48px; color: %1; }"
                       "QLineEdit:disabled { color: %2; }")
            .arg(AppTheme::current().text().name(QColor::HexArgb),
                 AppTheme::current().disabledText().name(QColor::HexArgb)));
    static_cast<PhoneBox*>(m_phoneBox)->restyle();
    // Notices take their tones when built.
    auto* replacement = new SignInNotice(
        {.tone = danger(),
         .icon = Glyphs::cloudOff,
         .lines = {QStringLiteral(
             "پایگاه داده این کامپیوتر روی سرور PostgreSQL است و تا وصل نشود، ورود ممکن نیست.")}});
    replacement->setObjectName(QStringLiteral("connectionNotice"));
    delete m_phoneStep->layout()->replaceWidget(m_connectionNotice, replacement);
    m_connectionNotice->deleteLater();
    m_connectionNotice = replacement;
    const std::optional<QString> error = m_error;
    m_error.reset();
    setError(error);
    m_lockShown.clear();
    refresh();
}

void PhoneLoginPage::focusStep() {
    QWidget* field = showsUnlockStep() ? m_passwordField : m_phoneField;
    setFocusProxy(field);
    if (field->isEnabled() && isVisible()) field->setFocus();
}

void PhoneLoginPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After whoever showed the page has placed the focus: the field takes it
    // unless something on the page already has it.
    QTimer::singleShot(0, this, [this] {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || !isAncestorOf(focused)) focusStep();
    });
}

QCoro::Task<void> PhoneLoginPage::chooseCountry() {
    QPointer<PhoneLoginPage> self(this);
    const PhoneCountry* chosen = co_await CountryPicker::pick(this);
    if (!self || !chosen) co_return;
    selectCountry(*chosen);
    setError(std::nullopt);
    m_phoneField->setFocus();
}

QCoro::Task<void> PhoneLoginPage::confirm() {
    if (m_busy || !StorageService::storageCTRL().connectionProblem().isEmpty()) co_return;
    const std::optional<QString> e164 = PhoneNumbers::toE164(m_phoneField->text(), *m_country);
    if (!e164) {
        setError(lengthMessage(*m_country));
        co_return;
    }
    QPointer<PhoneLoginPage> self(this);
    setError(std::nullopt);
    setBusy(true);
    std::exception_ptr failure;
    try {
        co_await AccountService::confirmPhone(*e164);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) setError(QStringLiteral("ورود ناموفق بود: ") + failureText(failure));
    setBusy(false);
}

QCoro::Task<void> PhoneLoginPage::retry() {
    if (m_busy) co_return;
    QPointer<PhoneLoginPage> self(this);
    setError(std::nullopt);
    setBusy(true);
    std::optional<QString> message;
    std::exception_ptr failure;
    try {
        const std::optional<QString> answer = co_await AccountService::retryOpen();
        message = answer;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    setBusy(false);
    // An opening that failed for another reason than an unusable storage is
    // told like a failed confirmation.
    setError(failure ? std::optional<QString>(QStringLiteral("ورود ناموفق بود: ") + failureText(failure))
                     : message);
}

QCoro::Task<void> PhoneLoginPage::connectionSettings() {
    if (m_busy) co_return;
    QPointer<PhoneLoginPage> self(this);
    co_await StoragePage::showConnectionSettings(this);
    if (!self) co_return;
    co_await retry();
}

QCoro::Task<void> PhoneLoginPage::unlockByDialog() {
    if (m_busy || !StorageService::storageCTRL().lockedMeta()) co_return;
    QPointer<PhoneLoginPage> self(this);
    BooksPasswordOptions options;
    options.message = QStringLiteral("اطلاعات این دفتر روی سرور با رمز محافظت شده است.");
    const std::optional<BooksPasswordEntry> entry = co_await BooksPasswordDialog::askBooksPassword(
        this, QStringLiteral("باز کردن"), QStringLiteral("رمز دفتر"), options);
    if (!self || !entry) co_return;
    // The books may have opened meanwhile (the connection guard).
    const std::optional<Json> meta = StorageService::storageCTRL().lockedMeta();
    if (!meta) co_return;
    std::exception_ptr failure;
    try {
        co_await StorageService::unlock(entry->password, *meta, AccountService::storedPhone(),
                                        entry->remember);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        setError(failureText(failure));
        co_return;
    }
    co_await retry();
}

QCoro::Task<void> PhoneLoginPage::openWithPassword() {
    const StorageController& storage = StorageService::storageCTRL();
    if (m_busy || !storage.lockedMeta()) co_return;
    const QString password = m_passwordField->text();
    if (password.isEmpty()) {
        setError(QStringLiteral("رمز دفتر را وارد کنید"));
        co_return;
    }
    QPointer<PhoneLoginPage> self(this);
    setError(std::nullopt);
    setBusy(true);
    const Json meta = *storage.lockedMeta();
    const bool remember = m_remember->isChecked();
    std::optional<QString> error;
    try {
        co_await StorageService::unlock(password, meta, AccountService::storedPhone(), remember);
        co_await AccountService::retryStorage();
        if (storage.lockedMeta()) error = storage.openError();
    } catch (...) {
        error = failureText(std::current_exception());
    }
    if (!self) co_return;
    setBusy(false);
    setError(error);
    if (!error) m_passwordField->clear();
}

#include "moc_PhoneLoginPage.cpp"
