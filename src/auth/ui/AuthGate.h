// The sign-in gate: the login page while signing in is required and nobody
// is signed in, otherwise its child (the home page).
#pragma once

#include "auth/ui/Gate.h"

class AuthGate final : public Gate {
    Q_OBJECT
public:
    AuthGate(Factory loginPage, Factory home, QWidget* parent = nullptr);
    // The rule itself: whether the login page is due.
    static bool loginDue();
};
