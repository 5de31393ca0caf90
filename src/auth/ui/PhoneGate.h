// Whose books are open decides the page: the phone page while no account
// phone is active, otherwise the sign-in gate around the home page.
#pragma once

#include "auth/ui/Gate.h"

class PhoneGate final : public Gate {
    Q_OBJECT
public:
    PhoneGate(Factory phonePage, Factory signInGate, QWidget* parent = nullptr);
};
