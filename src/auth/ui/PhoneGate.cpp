#include "auth/ui/PhoneGate.h"

#include "auth/AccountService.h"

PhoneGate::PhoneGate(Factory phonePage, Factory signInGate, QWidget* parent)
    : Gate([] { return AccountService::accountCTRL().activePhone().isEmpty(); }, std::move(phonePage),
           std::move(signInGate), parent) {
    connect(&AccountService::accountCTRL(), &AccountController::changed, this, [this](const QString& field) {
        if (field == QLatin1String("activePhone")) refresh();
    });
}

#include "moc_PhoneGate.cpp"
