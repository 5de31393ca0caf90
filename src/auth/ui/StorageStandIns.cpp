#include "auth/ui/StorageStandIns.h"

#include "auth/ui/SignInStyle.h"
#include "widgets/AppDialog.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<std::optional<BooksPasswordEntry>>
BooksPasswordDialog::askBooksPassword(QWidget* context, QString actionLabel, QString title,
                                      BooksPasswordOptions options) {
    const QColor accent = SignInStyle::accent();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("booksPasswordBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!options.message.isEmpty())
        column->addWidget(TextBuilders::themedText(options.message, 14, QFont::Normal, &SignInStyle::muted));
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("booksPassword"));
    field->setEchoMode(QLineEdit::Password);
    SignInStyle::styleField(field, accent);
    column->addWidget(field);
    QCheckBox* remember = nullptr;
    if (options.remember) {
        remember = new QCheckBox(QStringLiteral("روی این دستگاه به خاطر سپرده شود"));
        remember->setObjectName(QStringLiteral("booksPasswordRemember"));
        remember->setChecked(true);
        remember->setFont(ElementStyle::font(14));
        column->addWidget(remember);
    }
    TextBlock* refusal = TextBuilders::themedText(QString(), 13, QFont::Medium, &SignInStyle::danger);
    refusal->setObjectName(QStringLiteral("booksPasswordError"));
    refusal->hide();
    column->addWidget(refusal);

    QPushButton* cancel = ButtonBuilders::textButton(QStringLiteral("انصراف"), accent);
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* confirm = ButtonBuilders::filledButton(actionLabel, accent);
    confirm->setObjectName(QStringLiteral("confirm"));
    QObject::connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body); });
    auto submit = [body, field, remember, refusal] {
        if (field->text().isEmpty()) {
            refusal->setText(QStringLiteral("رمز را وارد کنید."));
            refusal->show();
            return;
        }
        QVariantMap entry;
        entry[QStringLiteral("password")] = field->text();
        entry[QStringLiteral("remember")] = remember ? remember->isChecked() : false;
        AppDialog::close(body, QVariant(entry));
    };
    QObject::connect(confirm, &QPushButton::clicked, body, submit);
    QObject::connect(field, &QLineEdit::returnPressed, body, submit);
    QObject::connect(field, &QLineEdit::textChanged, refusal, [refusal] { refusal->hide(); });
    field->setFocus();

    AppDialogShellOptions shell;
    shell.actions = QList<QWidget*>{cancel, confirm};
    shell.maxWidth = 420;
    const std::optional<QVariantMap> answer =
        co_await AppDialog::showAppDialog<QVariantMap>(context, accent, Glyphs::lock, title, body, shell);
    std::optional<BooksPasswordEntry> entry;
    if (answer)
        entry = BooksPasswordEntry{.current = QString(),
                                   .password = answer->value(QStringLiteral("password")).toString(),
                                   .remember = answer->value(QStringLiteral("remember")).toBool()};
    co_return entry;
}

QCoro::Task<void> StoragePage::showConnectionSettings(QWidget* context) {
    // Stand-in until the shared database server brings its storage panel.
    const QColor accent = SignInStyle::accent();
    TextBlock* note = TextBuilders::themedText(
        QStringLiteral("تنظیمات اتصال به سرور پایگاه داده همراه با بخش سرور در دسترس قرار می‌گیرد."), 14,
        QFont::Normal, &SignInStyle::muted);
    note->setLineHeight(1.6);
    QPushButton* close = ButtonBuilders::filledButton(QStringLiteral("باشه"), accent);
    close->setObjectName(QStringLiteral("confirm"));
    QObject::connect(close, &QPushButton::clicked, note, [note] { AppDialog::close(note); });
    AppDialogShellOptions shell;
    shell.actions = QList<QWidget*>{close};
    shell.maxWidth = 420;
    co_await AppDialog::showAppDialog(context, accent, Glyphs::settings, QStringLiteral("تنظیمات اتصال"),
                                      note, shell);
}
