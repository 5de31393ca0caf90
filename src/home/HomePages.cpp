#include "home/HomePages.h"

#include "accounts/ui/AccountsList.h"
#include "auth/ui/UsersList.h"
#include "products/ui/ProductsList.h"
#include "persons/ui/PersonsList.h"
#include "inventory/ui/InventoryPage.h"
#include "rates/ui/ExchangeRatesPage.h"
#include "settings/Setting.h"
#include "widgets/AppBackButton.h"
#include "widgets/ElementStyle.h"
#include "widgets/PageKit.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

namespace HomePages {

namespace {

// Keys without a factory open the placeholder until their area is built.
const QHash<QString, Factory>& table() {
    static const QHash<QString, Factory> factories = {
        {QStringLiteral("sell.factor"), {}},
        {QStringLiteral("sell.return"), {}},
        {QStringLiteral("sell.pre"), {}},
        {QStringLiteral("sell.fast"), {}},
        {QStringLiteral("buy.factor"), {}},
        {QStringLiteral("buy.return"), {}},
        {QStringLiteral("buy.pre"), {}},
        {QStringLiteral("buy.fast"), {}},
        {QStringLiteral("finance.receipt"), {}},
        {QStringLiteral("finance.payment"), {}},
        {QStringLiteral("finance.checkbook"), {}},
        {QStringLiteral("payroll.manage"), {}},
        {QStringLiteral("finance.expense"), {}},
        {QStringLiteral("report.tax"), {}},
        {QStringLiteral("people.persons"), [] { return new PersonsList; }},
        {QStringLiteral("people.report"), {}},
        {QStringLiteral("people.banks"), [] { return new AccountsList(AccountConfig::banks()); }},
        {QStringLiteral("people.sandogh"), [] { return new AccountsList(AccountConfig::sandogh()); }},
        {QStringLiteral("product.products"), [] { return new ProductsList; }},
        {QStringLiteral("product.report"), {}},
        {QStringLiteral("product.inventory"), [] { return new InventoryPage(0); }},
        {QStringLiteral("product.costMethod"), {}},
        {QStringLiteral("product.production"), {}},
        {QStringLiteral("report.profitLoss"), {}},
        {QStringLiteral("report.ledger"), {}},
        {QStringLiteral("report.financial"), {}},
        {QString::fromLatin1(backupPage), {}},
        {QString::fromLatin1(storagePage), {}},
        {QString::fromLatin1(settingsPage), [] { return new Setting; }},
        {QString::fromLatin1(ratesPage), [] { return new ExchangeRatesPage; }},
        {QStringLiteral("page.users"), [] { return new UsersList; }},
    };
    return factories;
}

} // namespace

Factory factoryFor(const QString& key) {
    return table().value(key);
}

QWidget* makePage(const QString& key, const QString& title) {
    if (const Factory factory = factoryFor(key)) return factory();
    return new PlaceholderPage(title);
}

void open(const QWidget* from, const QString& key, const QString& title) {
    PageKit::openPage(from, makePage(key, title));
}

} // namespace HomePages

QString PlaceholderPage::notReadyText() {
    return QStringLiteral("این بخش در نسخه‌های بعدی آماده می‌شود");
}

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    setObjectName(QStringLiteral("PlaceholderPage"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    auto* bar = new QHBoxLayout;
    auto* back = new AppBackButton;
    back->setObjectName(QStringLiteral("back"));
    bar->addWidget(back);
    TextBlock* heading = TextBuilders::text(title, 20, 700, 1);
    heading->setObjectName(QStringLiteral("title"));
    bar->addWidget(heading, 1);
    column->addLayout(bar);
    column->addStretch(1);
    TextBlock* note = TextBuilders::mutedText(notReadyText(), 16);
    note->setObjectName(QStringLiteral("note"));
    note->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(note);
    column->addStretch(2);
    setFocusProxy(back);
}
