#include "home/HomePage.h"

#include "core/Database.h"
#include "core/JsonFields.h"

#include <QLabel>
#include <QVBoxLayout>

HomePage::HomePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HomePage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(this);
    title->setText(JsonFields::textOf(Database::mainCTRL().jobSpec(), "Title", QStringLiteral("توینل")));
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    title->setFont(big);
    auto* note = new QLabel(QStringLiteral("صفحه‌ی اصلی در نسخه‌های بعدی کامل می‌شود."), this);
    note->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(note);
    layout->addStretch();
}
