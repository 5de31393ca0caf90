#include "app/RoutePage.h"

#include "auth/ui/AuthGate.h"
#include "auth/ui/LoginPage.h"
#include "auth/ui/PhoneGate.h"
#include "auth/ui/PhoneLoginPage.h"
#include "home/HomePage.h"

#include <QVBoxLayout>

RoutePage::RoutePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RoutePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The exit guard (asking before leaving, the backup prompt) comes with the
    // backups; until then closing the window ends the program as it is.
    layout->addWidget(new PhoneGate([] { return new PhoneLoginPage; },
                                    [] { return new AuthGate([] { return new LoginPage; }, [] { return new HomePage; }); }));
}
