#include "app/StartFailureDialog.h"

#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

StartFailureDialog::StartFailureDialog(QString reason, QWidget* parent)
    : QDialog(parent), m_reason(std::move(reason)) {
    setObjectName(QStringLiteral("StartFailureDialog"));
    setWindowTitle(QStringLiteral("Tovinel"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);

    auto* heading = new QLabel(QStringLiteral("برنامه باز نشد."));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    auto* reasonText = new QLabel(m_reason);
    reasonText->setTextFormat(Qt::PlainText);
    reasonText->setObjectName(QStringLiteral("reason"));
    reasonText->setWordWrap(true);
    column->addWidget(reasonText);
    auto* note = new QLabel(QStringLiteral(
        "می‌توانید دوباره تلاش کنید، یا از شماره همراه خارج شوید تا برنامه با صفحه شماره همراه باز شود؛ "
        "با خروج از شماره هیچ فایلی پاک نمی‌شود."));
    note->setWordWrap(true);
    column->addWidget(note);

    const QColor accent = AppTheme::current().primary();
    QPushButton* retry = AppDialogShell::filledButton(QStringLiteral("تلاش دوباره"), accent);
    retry->setObjectName(QStringLiteral("retry"));
    QPushButton* signOut = AppDialogShell::textButton(QStringLiteral("خروج از شماره همراه"), accent);
    signOut->setObjectName(QStringLiteral("signOut"));
    QPushButton* close = AppDialogShell::textButton(QStringLiteral("بستن برنامه"), accent);
    close->setObjectName(QStringLiteral("close"));
    connect(retry, &QPushButton::clicked, this, [this] { choose(Choice::retry); });
    connect(signOut, &QPushButton::clicked, this, [this] { choose(Choice::signOut); });
    connect(close, &QPushButton::clicked, this, [this] { choose(Choice::close); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(retry);
    buttons->addWidget(signOut);
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);
    retry->setDefault(true);
    retry->setFocus();
}

void StartFailureDialog::choose(Choice choice) {
    m_choice = choice;
    accept();
}

QCoro::Task<StartFailureDialog::Choice> StartFailureDialog::ask(QString reason) {
    StartFailureDialog dialog(std::move(reason));
    dialog.open();
    co_await qCoro(&dialog, &QDialog::finished);
    const Choice choice = dialog.choice();
    co_return choice;
}

#include "moc_StartFailureDialog.cpp"
