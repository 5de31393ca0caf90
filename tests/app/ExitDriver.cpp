// The program itself, run by ExitChildTest and SecondStartTest as a child
// process, with a driver that acts as a user through the widgets: confirms the
// phone number (unless the books remembered it), signs in as the default
// administrator, closes the window and answers the exit question. Everything
// else is the program's own run (runProgram), so the start-up, the statics and
// the shut-down are the shipped program's.
//
//   exit_driver <phone as typed> <plain|backup|hold|second>
//
// "hold" signs in, minimises the window and waits until something brings it
// forward with a toast, then stays until killed. "second" is a start that
// should open nothing: every call through the program's file seam is counted
// and written at the end, and should the program show any page of the books
// it says so and ends.
//
// Each step it takes is written to standard output; standard error is left
// to the program and the sanitizers.
#include "app/MainWindow.h"
#include "app/ProgramRun.h"
#include "auth/UserService.h"
#include "auth/ui/LoginPage.h"
#include "auth/ui/PhoneLoginPage.h"
#include "home/HomePage.h"
#include "platform/testing/FaultyFileSystem.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/GlassToast.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>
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
    if (choice == u"second") {
        steps.push_back({"opened the books", [] {
                             MainWindow* window = driverWindow();
                             if (!window || (!window->findChild<PhoneLoginPage*>() && !window->findChild<LoginPage*>() &&
                                             !window->findChild<HomePage*>()))
                                 return false;
                             QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
                             return true;
                         }});
        return steps;
    }
    steps.push_back({"phone", [phone] {
                         MainWindow* window = driverWindow();
                         // Books that remember their phone start at signing in.
                         if (window && window->findChild<LoginPage*>()) return true;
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
    if (choice == u"hold") {
        steps.push_back({"waiting", [] {
                             MainWindow* window = driverWindow();
                             if (!window || !window->findChild<HomePage*>() || window->findChild<LoginPage*>())
                                 return false;
                             window->showMinimized();
                             return true;
                         }});
        steps.push_back({"forward", [] {
                             MainWindow* window = driverWindow();
                             GlassToast* toast = GlassToast::current();
                             if (!window || window->isMinimized() || !window->isActiveWindow() || !toast) return false;
                             std::fprintf(stdout, "toast: %s\n", qPrintable(toast->message()));
                             return true;
                         }});
        return steps;
    }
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
        std::fprintf(stdout, "usage: exit_driver <phone> <plain|backup|hold|second>\n");
        return 2;
    }
    const QString phone = QString::fromUtf8(argv[1]);
    const QString choice = QString::fromUtf8(argv[2]);
    std::optional<FaultyFileSystem> counted;
    if (choice == u"second") counted.emplace();
    const int code = runProgram(argc, argv, [phone, choice](QApplication& app) {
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
    if (counted) {
        using Op = FaultyFileSystem::Op;
        int reads = counted->calls(Op::ReadAll), writes = 0;
        for (Op op : {Op::WriteAtomic, Op::OpenAppendable, Op::Append, Op::Sync, Op::Rename, Op::Copy, Op::Remove,
                      Op::MakeFolders, Op::SyncFolder, Op::SetModifiedAt, Op::RemoveFolder, Op::SetOwnerOnly,
                      Op::RenameNoReplace})
            writes += counted->calls(op);
        std::fprintf(stdout, "files: %d read, %d written\n", reads, writes);
        std::fflush(stdout);
    }
    return code;
}
