// The program itself, run by ExitChildTest as a child process, with a driver
// that acts as a user through the widgets: confirms the phone number, signs
// in as the default administrator, closes the window and answers the exit
// question. Everything else is the program's own run (runProgram), so the
// start-up, the statics and the shut-down are the shipped program's.
//
//   exit_driver <phone as typed> <plain|backup>
//
// Each step it takes is written to standard output; standard error is left
// to the program and the sanitizers.
#include "app/MainWindow.h"
#include "app/ProgramRun.h"
#include "auth/UserService.h"
#include "auth/ui/LoginPage.h"
#include "auth/ui/PhoneLoginPage.h"
#include "home/HomePage.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct DriverStep {
    const char* name;
    std::function<bool()> act; // true once done
};

MainWindow* driverWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget); window && window->isVisible()) return window;
    return nullptr;
}

QLineEdit* driverField(QWidget* page, const char* name) {
    auto* field = page->findChild<QLineEdit*>(QString::fromLatin1(name));
    return field && field->isVisible() && field->isEnabled() ? field : nullptr;
}

QPushButton* driverDialogButton(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible())
            if (auto* button = dialog->findChild<QPushButton*>(name); button && button->isEnabled()) return button;
    return nullptr;
}

std::vector<DriverStep> driverSteps(const QString& phone, const QString& choice) {
    std::vector<DriverStep> steps;
    steps.push_back({"phone", [phone] {
                         MainWindow* window = driverWindow();
                         auto* page = window ? window->findChild<PhoneLoginPage*>() : nullptr;
                         QLineEdit* field = page ? driverField(page, "phoneField") : nullptr;
                         if (!field) return false;
                         typeText(field, phone);
                         QTest::keyClick(field, Qt::Key_Return);
                         return true;
                     }});
    steps.push_back({"sign in", [] {
                         MainWindow* window = driverWindow();
                         auto* page = window ? window->findChild<LoginPage*>() : nullptr;
                         QLineEdit* user = page ? driverField(page, "usernameField") : nullptr;
                         QLineEdit* password = page ? driverField(page, "passwordField") : nullptr;
                         if (!user || !password || window->focusWidget() != user) return false;
                         typeText(user, UserService::defaultAdminUsername());
                         QTest::keyClick(user, Qt::Key_Return);
                         typeText(password, UserService::initialAdminPassword());
                         QTest::keyClick(password, Qt::Key_Return);
                         return true;
                     }});
    steps.push_back({"close", [] {
                         MainWindow* window = driverWindow();
                         if (!window || !window->findChild<HomePage*>() || window->findChild<LoginPage*>())
                             return false;
                         window->close();
                         return true;
                     }});
    steps.push_back({"answer", [choice] {
                         QPushButton* button = driverDialogButton(choice == u"backup" ? QStringLiteral("exitBackup")
                                                                                      : QStringLiteral("exitPlain"));
                         if (!button) return false;
                         QTest::mouseClick(button, Qt::LeftButton);
                         return true;
                     }});
    return steps;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stdout, "usage: exit_driver <phone> <plain|backup>\n");
        return 2;
    }
    const QString phone = QString::fromUtf8(argv[1]);
    const QString choice = QString::fromUtf8(argv[2]);
    return runProgram(argc, argv, [phone, choice](QApplication& app) {
        auto steps = std::make_shared<std::vector<DriverStep>>(driverSteps(phone, choice));
        auto next = std::make_shared<std::size_t>(0);
        auto* ticker = new QTimer(&app);
        ticker->setInterval(25);
        QObject::connect(ticker, &QTimer::timeout, ticker, [steps, next, ticker] {
            if (*next >= steps->size()) return;
            DriverStep& step = (*steps)[*next];
            if (!step.act()) return;
            std::fprintf(stdout, "step: %s\n", step.name);
            std::fflush(stdout);
            if (++*next == steps->size()) ticker->stop();
        });
        ticker->start();
    });
}
