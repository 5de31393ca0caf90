#include "auth/ui/AuthGate.h"

#include "core/Database.h"

AuthGate::AuthGate(Factory loginPage, Factory home, QWidget* parent)
    : Gate(&AuthGate::loginDue, std::move(loginPage), std::move(home), parent) {
    connect(&Database::usersCTRL(), &UsersController::changed, this, [this](const QString& field) {
        if (field == QLatin1String("RequireLogin") || field == QLatin1String("currentUser")) refresh();
    });
}

bool AuthGate::loginDue() {
    const UsersController& users = Database::usersCTRL();
    return users.requireLogin() && !users.currentUser();
}

#include "moc_AuthGate.cpp"
