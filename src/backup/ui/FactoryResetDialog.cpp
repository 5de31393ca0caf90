#include "backup/ui/FactoryResetDialog.h"

#include "auth/UserService.h"
#include "backup/BackupService.h"
#include "backup/FactoryResetService.h"
#include "core/AmountText.h"
#include "core/Log.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/EscapeToBack.h"
#include "widgets/FailureText.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr int kFrContentWidth = 380;
constexpr QRgb kFrOrange = 0xFFEF6C00;
constexpr QRgb kFrDeepOrange = 0xFFE64A19;
constexpr QRgb kFrRed = 0xFFD32F2F;

QColor frRed() { return QColor::fromRgba(kFrRed); }

// A line after a mark of the icon font.
QWidget* frMarkedLine(char32_t mark, const QColor& colour, const QString& line) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new IconBox(mark, colour, {.box = 18, .glyphSize = 18}), 0, Qt::AlignTop);
    layout->addWidget(TextBuilders::text(line, 13), 1);
    return row;
}

QWidget* frBody(const char* name) {
    auto* body = new QWidget;
    body->setObjectName(QString::fromLatin1(name));
    body->setFixedWidth(kFrContentWidth);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    return body;
}

// Calls back whenever the watched widget is enabled or disabled.
class FrEnabledWatch final : public QObject {
  public:
    FrEnabledWatch(QObject* parent, std::function<void()> changed) : QObject(parent), m_changed(std::move(changed)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) m_changed();
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> m_changed;
};

// A confirming button that waits for the user: while disabled it is grey,
// keeps the plain cursor and says what it waits for, instead of looking
// ready in its colour.
void frWaitingButton(QPushButton* button, const QString& waitsFor) {
    const bool dark = AppTheme::current().isDark();
    button->setStyleSheet(button->styleSheet() +
                          QStringLiteral("QPushButton:disabled { color: %1; background: %2; }")
                              .arg(dark ? QStringLiteral("#8A8A8A") : QStringLiteral("#9E9E9E"),
                                   dark ? QStringLiteral("#3A3A3A") : QStringLiteral("#E4E4E4")));
    const auto follow = [button, waitsFor] {
        const bool on = button->isEnabled();
        button->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
        button->setToolTip(on ? QString() : waitsFor);
        button->setAccessibleDescription(on ? QString() : waitsFor);
    };
    follow();
    button->installEventFilter(new FrEnabledWatch(button, follow));
}

// A step: the red icon, title and caption, the content, "انصراف" and the
// confirming button. True only for the confirming button.
QCoro::Task<bool> frStep(QWidget* context, QString title, QString caption, QWidget* body, QPushButton* confirm) {
    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), frRed());
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body, false); });
    confirm->setObjectName(QStringLiteral("confirm"));
    QObject::connect(confirm, &QPushButton::clicked, body, [body] { AppDialog::close(body, true); });
    AppDialogShellOptions shell;
    shell.subtitle = caption;
    shell.actions = QList<QWidget*>{cancel, confirm};
    shell.maxWidth = kFrContentWidth + 60;
    QCoro::Task<std::optional<bool>> shown =
        AppDialog::showAppDialog<bool>(context, frRed(), FactoryResetDialog::kStepIcon, title, body, shell);
    const std::optional<bool> answer = co_await std::move(shown);
    co_return answer.value_or(false);
}

// A result that only its button closes.
QCoro::Task<void> frNotice(QWidget* context, char32_t icon, QColor accent, QString title, QWidget* body) {
    QPushButton* ok = AppDialogShell::filledButton(QStringLiteral("باشه"), accent);
    ok->setObjectName(QStringLiteral("ok"));
    QObject::connect(ok, &QPushButton::clicked, body, [body] { AppDialog::close(body, true); });
    AppDialogShellOptions shell;
    shell.actions = QList<QWidget*>{ok};
    shell.maxWidth = kFrContentWidth + 60;
    auto* dialog = new AppDialogWindow(context, new AppDialogShell(icon, title, accent, body, shell));
    EscapeToBack::setBarrierDismissible(dialog, false);
    co_await AppDialogWindow::run(dialog);
}

} // namespace

QCoro::Task<bool> FactoryResetDialog::runFactoryResetFlow(QWidget* context) {
    QPointer<QWidget> where(context);
    const bool one = co_await _confirmStepOne(context);
    if (!one || !where) co_return false;
    const bool two = co_await _confirmStepTwo(context);
    if (!two || !where) co_return false;
    const bool three = co_await _confirmStepThree(context);
    if (!three || !where) co_return false;
    const bool done = co_await _performReset(context);
    co_return done;
}

QCoro::Task<bool> FactoryResetDialog::_confirmStepOne(QWidget* context) {
    const LedgerTones tones = LedgerTones::of();
    QWidget* body = frBody("resetStepOne");
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    column->addWidget(TextBuilders::text(
        QStringLiteral("با این کار تمام اطلاعات برنامه پاک می‌شود و برنامه به حالت روز نصب برمی‌گردد:"), 13.5,
        QFont::Medium));
    for (const char* line : {"همه فاکتورهای فروش، خرید، پیش‌فروش و برگشتی", "همه اشخاص، کالاها، بانک‌ها و صندوق‌ها",
                             "همه دریافت‌ها، پرداخت‌ها، هزینه‌ها و تولیدها", "مشخصات فروشگاه، لوگو و همه تنظیمات",
                             "همه حساب‌های کاربری به جز مدیر پیش‌فرض"})
        column->addWidget(frMarkedLine(kCrossMark, tones.danger(), QString::fromUtf8(line)));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(ElementStyle::hexWithAlpha(tones.danger(), 60)));
    column->addWidget(divider);
    column->addWidget(frMarkedLine(kCheckMark, tones.inflow(),
                                   QStringLiteral("پیش از پاک‌سازی، یک نسخه پشتیبان کامل ساخته می‌شود.")));
    column->addWidget(frMarkedLine(kCheckMark, tones.inflow(),
                                   QStringLiteral("نسخه‌های پشتیبان قبلی شما دست‌نخورده باقی می‌مانند.")));
    QPushButton* confirm =
        AppDialogShell::filledButton(QStringLiteral("متوجه شدم، ادامه"), QColor::fromRgba(kFrOrange));
    const bool yes = co_await frStep(context, QStringLiteral("بازگردانی به تنظیمات کارخانه"), QStringLiteral("گام ۱ از ۳"),
                                     body, confirm);
    co_return yes;
}

QCoro::Task<bool> FactoryResetDialog::_confirmStepTwo(QWidget* context) {
    QWidget* body = frBody("resetStepTwo");
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    QPushButton* confirm =
        AppDialogShell::filledButton(QStringLiteral("هر سه مورد را تأیید می‌کنم"), QColor::fromRgba(kFrDeepOrange));
    confirm->setEnabled(false);
    frWaitingButton(confirm, QStringLiteral("هر سه مورد را تیک بزنید."));
    auto boxes = std::make_shared<QList<QCheckBox*>>();
    int index = 0;
    for (const QString& line : FactoryResetService::acknowledgements()) {
        // The box before its text, the text wrapping in its own block.
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("ack%1").arg(++index));
        box->setAccessibleName(line);
        layout->addWidget(box, 0, Qt::AlignTop);
        layout->addWidget(TextBuilders::text(line, 13), 1);
        column->addWidget(row);
        *boxes << box;
        QObject::connect(box, &QCheckBox::toggled, confirm, [boxes, confirm] {
            bool all = true;
            for (QCheckBox* each : *boxes) all = all && each->isChecked();
            confirm->setEnabled(all);
        });
    }
    const bool yes =
        co_await frStep(context, QStringLiteral("تأیید پیامدها"), QStringLiteral("گام ۲ از ۳"), body, confirm);
    co_return yes;
}

QCoro::Task<bool> FactoryResetDialog::_confirmStepThree(QWidget* context) {
    QWidget* body = frBody("resetStepThree");
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    column->addWidget(
        TextBuilders::text(QStringLiteral("برای شروع پاک‌سازی، عبارت زیر را دقیقاً در کادر بنویسید:"), 13.5));
    // The phrase, selectable so that it can be copied; plain text only.
    auto* phrase = new QLabel(FactoryResetService::confirmationPhrase());
    phrase->setObjectName(QStringLiteral("phrase"));
    phrase->setTextFormat(Qt::PlainText);
    phrase->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    phrase->setAlignment(Qt::AlignCenter);
    phrase->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; font-size: 16px; background: %2;"
                                         " border-radius: 10px; padding: 10px; }")
                              .arg(frRed().name(), ElementStyle::hexWithAlpha(frRed(), 24)));
    column->addWidget(phrase);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("phraseField"));
    field->setPlaceholderText(QStringLiteral("عبارت تأیید"));
    field->setAlignment(Qt::AlignCenter);
    field->setMinimumHeight(40);
    field->setLayoutDirection(Qt::RightToLeft);
    column->addWidget(field);
    QPushButton* confirm = AppDialogShell::filledButton(QStringLiteral("پاک کن"), frRed());
    confirm->setEnabled(false);
    frWaitingButton(confirm, QStringLiteral("عبارت بالا را در کادر بنویسید."));
    QObject::connect(field, &QLineEdit::textChanged, confirm, [confirm](const QString& typed) {
        confirm->setEnabled(FactoryResetService::phraseMatches(typed));
    });
    // Enter confirms only a matching phrase.
    QObject::connect(field, &QLineEdit::returnPressed, confirm, [confirm] {
        if (confirm->isEnabled()) confirm->click();
    });
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    const bool yes = co_await frStep(context, QStringLiteral("تأیید نهایی"), QStringLiteral("گام ۳ از ۳"), body, confirm);
    co_return yes;
}

QCoro::Task<bool> FactoryResetDialog::_performReset(QWidget* context) {
    QPointer<QWidget> where(context);
    const LedgerTones tones = LedgerTones::of();

    // The progress, which neither a click beside it nor Escape closes.
    QWidget* body = frBody("resetProgress");
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    TextBlock* head = TextBuilders::text(QStringLiteral("در حال پشتیبان‌گیری و پاک‌سازی"), 15, QFont::Bold);
    column->addWidget(head);
    TextBlock* warn = TextBuilders::text(QStringLiteral("برنامه را نبندید"), 12);
    warn->setColor(tones.warning());
    column->addWidget(warn);
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("resetBar"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                           .arg(ElementStyle::hexWithAlpha(frRed(), 40), frRed().name()));
    column->addWidget(bar);
    TextBlock* message = TextBuilders::text(QStringLiteral("در حال آماده‌سازی ..."), 13);
    message->setObjectName(QStringLiteral("resetMessage"));
    column->addWidget(message);
    TextBlock* percent = TextBuilders::text(QString(), 14, QFont::Bold);
    percent->setObjectName(QStringLiteral("resetPercent"));
    percent->hide();
    column->addWidget(percent);
    QPointer<AppDialogWindow> progress =
        new AppDialogWindow(context, new AppDialogShell(kStepIcon, QStringLiteral("بازگردانی به تنظیمات کارخانه"), frRed(),
                                                        body, {.subtitle = QString(), .actions = {}, .maxWidth = kFrContentWidth + 60}));
    EscapeToBack::setBarrierDismissible(progress, false);
    QCoro::Task<std::optional<QVariant>> shown = AppDialogWindow::run(progress);
    QPointer<QProgressBar> barRef(bar);
    QPointer<TextBlock> messageRef(message);
    QPointer<TextBlock> percentRef(percent);
    std::function<void(const BackupProgress&)> onProgress = [barRef, messageRef, percentRef](const BackupProgress& p) {
        if (!barRef) return;
        barRef->setRange(0, 1000);
        barRef->setValue(int(std::lround(std::clamp(p.fraction, 0.0, 1.0) * 1000)));
        messageRef->setText(p.message);
        percentRef->setText(AmountText::percentShown(QString::number(p.percent())));
        percentRef->show();
    };

    std::optional<FactoryResetResult> result;
    QString failure;
    try {
        QCoro::Task<FactoryResetResult> resetting = FactoryResetService::resetToFactory(onProgress);
        result = co_await std::move(resetting);
    } catch (...) {
        failure = failureText(std::current_exception());
        Database::logError(QStringLiteral("Factory reset failed: ") + failure);
    }
    if (progress) progress->finish(std::nullopt);
    co_await std::move(shown);

    if (result) {
        QWidget* done = frBody("resetDone");
        auto* lines = static_cast<QVBoxLayout*>(done->layout());
        lines->addWidget(TextBuilders::text(QStringLiteral("همه اطلاعات حذف شد و برنامه به حالت اولیه بازگشت.\nنسخه "
                                                           "پشتیبان پیش از پاک‌سازی با این نام ذخیره شده است:"),
                                            13.5));
        auto* name = new QLabel(QFileInfo(result->backupFile).fileName());
        name->setObjectName(QStringLiteral("backupName"));
        name->setTextFormat(Qt::PlainText);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        name->setLayoutDirection(Qt::LeftToRight);
        name->setWordWrap(true);
        name->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
        // A file name keeps its own Latin digits.
        QFont nameFont = name->font();
        nameFont.setFamilies({AppFonts::persian(), AppFonts::latin()});
        name->setFont(nameFont);
        lines->addWidget(name);
        TextBlock* signIn =
            TextBuilders::text(QStringLiteral("برای ورود مجدد از نام کاربری و گذرواژه پیش‌فرض مدیر استفاده کنید."), 13);
        signIn->setColor(tones.warning());
        lines->addWidget(signIn);
        co_await frNotice(where ? where.data() : nullptr, kDoneIcon, tones.inflow(), QStringLiteral("برنامه پاک‌سازی شد"),
                          done);
        UserService::endSession();
        co_return true;
    }
    QWidget* failed = frBody("resetFailed");
    auto* lines = static_cast<QVBoxLayout*>(failed->layout());
    TextBlock* words = TextBuilders::text(QStringLiteral("هیچ اطلاعاتی حذف نشد.\n\n") + failure, 13.5);
    words->setObjectName(QStringLiteral("failureText"));
    lines->addWidget(words);
    if (where)
        co_await frNotice(where, kFailedIcon, frRed(), QStringLiteral("پاک‌سازی انجام نشد"), failed);
    else
        delete failed;
    co_return false;
}
