#include "app/RoutePage.h"

#include "home/HomeFiguresWiring.h"
#include "app/OpeningPage.h"
#include "auth/ui/AuthGate.h"
#include "auth/ui/Gate.h"
#include "auth/ui/LoginPage.h"
#include "auth/ui/PhoneGate.h"
#include "auth/ui/PhoneLoginPage.h"
#include "backup/ui/ExitGuard.h"
#include "home/HomePage.h"

#include <QMainWindow>
#include <QVBoxLayout>

RoutePage::RoutePage(QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_opening(new OpeningPage) {
    setObjectName(QStringLiteral("RoutePage"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_opening);
}

OpeningPage* RoutePage::openingPage() const {
    return m_opening;
}

void RoutePage::showGates() {
    if (!m_opening) return;
    // Gone at once: its view must not be found (nor receive reports) beside the gates.
    delete m_opening.data();
    // From now on the window's close requests go to the exit guard.
    if (auto* frame = qobject_cast<QMainWindow*>(window()); frame && !ExitGuard::of(frame)) new ExitGuard(frame);
    QWidget* gates =
        new PhoneGate([] { return new PhoneLoginPage; },
                      [] { return new AuthGate([] { return new LoginPage; }, [] { return new HomePage(standardHomeServices()); }); });
    m_layout->addWidget(gates);
    gates->show();
    // The page the gates show takes the focus, as a pushed page would.
    QWidget* page = gates;
    while (auto* gate = qobject_cast<Gate*>(page)) {
        if (!gate->current()) break;
        page = gate->current();
    }
    if (isVisible()) page->setFocus();
}

#include "moc_RoutePage.cpp"
