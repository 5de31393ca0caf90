// src/auth/ui/ holds the phone and sign-in gates, the phone page, the login
// page, the account panel, the users page and user form; the sign-in pages
// reach the server's dialogs through the hooks in ServerDialogSeams.h, which
// the program installs at start.
//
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
