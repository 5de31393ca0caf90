#include "home/HomePage.h"

#include "core/Database.h"

#include <QLabel>
#include <QVBoxLayout>

HomePage::HomePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HomePage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(this);
    const Json& spec = Database::mainCTRL().jobSpec();
    const auto name = spec.find("Title");
    title->setText(name != spec.end() && name->is_string() ? QString::fromStdString(name->get<std::string>())
                                                           : QStringLiteral("توینل"));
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
