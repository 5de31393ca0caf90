#include "server/ui/BooksPasswordDialog.h"

#include "auth/ui/SignInStyle.h"
#include "widgets/AppDialog.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ViewerAllowed.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QColor pwDialogAccent() { return LedgerTones::of(QColor(0xFF00695C), QColor(0xFF80CBC4)).accent(); }
QColor pwDialogDanger() { return QColor(0xFFD32F2F); } // red 700

// A labelled, masked, left-to-right field that stays editable while the
// books are read-only.
QLineEdit* pwDialogField(QVBoxLayout* column, const QString& label, const char* name) {
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    box->addWidget(TextBuilders::themedText(label, 12, QFont::Medium, &SignInStyle::muted));
    auto* field = viewerAllowed(new QLineEdit);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(label);
    field->setEchoMode(QLineEdit::Password);
    SignInStyle::styleField(field, pwDialogAccent());
    box->addWidget(field);
    column->addLayout(box);
    return field;
}

} // namespace

std::optional<QString> BooksPasswordDialog::refusal(const BooksPasswordOptions& options, const QString& current,
                                                    const QString& password, const QString& repeat) {
    if (options.current && current.isEmpty()) return QStringLiteral("رمز فعلی را وارد کنید.");
    if (options.askNew && password.isEmpty()) return QStringLiteral("رمز را وارد کنید.");
    if (options.askNew && options.confirm) {
        if (password.size() < kMinLength) return QStringLiteral("رمز باید دست‌کم ۸ نویسه باشد.");
        if (repeat != password) return QStringLiteral("رمز و تکرار آن یکی نیستند.");
    }
    return std::nullopt;
}

QCoro::Task<std::optional<BooksPasswordEntry>>
BooksPasswordDialog::show(QWidget* context, QString actionLabel, QString title, BooksPasswordOptions options) {
    const QColor accent = pwDialogAccent();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("booksPasswordBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (!options.message.isEmpty()) {
        TextBlock* message = TextBuilders::themedText(options.message, 12, QFont::Normal, &TextBuilders::themeText);
        message->setObjectName(QStringLiteral("booksPasswordMessage"));
        message->setLineHeight(1.7);
        column->addWidget(message);
        column->addSpacing(6);
    }
    QLineEdit* current = options.current ? pwDialogField(column, QStringLiteral("رمز فعلی"), "booksPasswordCurrent")
                                         : nullptr;
    QLineEdit* fresh = nullptr;
    QLineEdit* repeat = nullptr;
    if (options.askNew) {
        fresh = pwDialogField(column, options.confirm ? QStringLiteral("رمز جدید") : QStringLiteral("رمز دفتر"),
                              "booksPasswordNew");
        if (options.confirm) repeat = pwDialogField(column, QStringLiteral("تکرار رمز"), "booksPasswordRepeat");
    }
    QCheckBox* remember = nullptr;
    if (options.remember) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        remember = new QCheckBox;
        remember->setObjectName(QStringLiteral("booksPasswordRemember"));
        remember->setChecked(true);
        remember->setAccessibleName(QStringLiteral("روی این دستگاه به خاطر سپرده شود"));
        row->addWidget(remember, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(TextBuilders::themedText(QStringLiteral("روی این دستگاه به خاطر سپرده شود"), 13,
                                                  QFont::Medium, &TextBuilders::themeText));
        texts->addWidget(TextBuilders::themedText(
            QStringLiteral("برنامه بدون پرسیدن رمز باز می‌شود. روی دستگاهی که دیگران هم از آن استفاده می‌کنند "
                           "خاموش کنید."),
            11, QFont::Normal, &SignInStyle::muted));
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    TextBlock* error = TextBuilders::themedText(QString(), 12, QFont::Medium, &pwDialogDanger);
    error->setObjectName(QStringLiteral("booksPasswordError"));
    error->hide();
    column->addWidget(error);

    QPushButton* cancel = ButtonBuilders::textButton(QStringLiteral("انصراف"), accent);
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* confirm = ButtonBuilders::filledButton(actionLabel, accent);
    confirm->setObjectName(QStringLiteral("confirm"));
    // Enter in a field does not submit: no button of this dialog is a default.
    for (QPushButton* button : {cancel, confirm}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    QObject::connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body); });
    QObject::connect(confirm, &QPushButton::clicked, body, [=] {
        const QString currentText = current ? current->text() : QString();
        const QString freshText = fresh ? fresh->text() : QString();
        const QString repeatText = repeat ? repeat->text() : QString();
        if (const std::optional<QString> refused = refusal(options, currentText, freshText, repeatText)) {
            error->setText(*refused);
            error->show();
            return;
        }
        QVariantMap entry;
        entry[QStringLiteral("current")] = currentText;
        entry[QStringLiteral("password")] = freshText;
        entry[QStringLiteral("remember")] = remember ? remember->isChecked() : true;
        AppDialog::close(body, QVariant(entry));
    });
    // Focused once the dialog stands, so the focus lands inside it.
    if (QLineEdit* first = current ? current : fresh)
        QTimer::singleShot(0, first, [first] { first->setFocus(Qt::OtherFocusReason); });

    AppDialogShellOptions shell;
    shell.actions = QList<QWidget*>{cancel, confirm};
    shell.maxWidth = 400;
    const std::optional<QVariantMap> answer =
        co_await AppDialog::showAppDialog<QVariantMap>(context, accent, Glyphs::lock, title, body, shell);
    std::optional<BooksPasswordEntry> entry;
    if (answer)
        entry = BooksPasswordEntry{.current = answer->value(QStringLiteral("current")).toString(),
                                   .password = answer->value(QStringLiteral("password")).toString(),
                                   .remember = answer->value(QStringLiteral("remember")).toBool()};
    co_return entry;
}
