// The books of the invoice workspace's page tests: the persons pages' books
// with their window active, so that focus and shortcuts reach its pages,
// and their stop once every page is off the stack and every editor closed.
#pragma once

#include "accounting/ui/AccBuySellTable.h"
#include "auth/UserService.h"
#include "core/Database.h"
#include "../persons/PersonsPages.h"
#include "support/Await.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>

namespace WorkspaceBooks {

// False when the window did not become active.
[[nodiscard]] inline bool start(PersonsPages& books) {
    books.start();
    QApplication::setActiveWindow(books.window);
    return QTest::qWaitForWindowActive(books.window);
}

// Nobody signs in: every key is allowed.
inline void letEveryoneIn() { await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false)); }

// The closings the editors started (putting stock back, releasing numbers) have ended.
inline void settleClosings() {
    while (AccEditorClosings::instance().pending > 0) {
        QEventLoop loop;
        QObject::connect(&AccEditorClosings::instance(), &AccEditorClosings::settled, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

inline void stop(PersonsPages& books) {
    while (books.nav->canPop())
        books.nav->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settleClosings();
    UserService::resetForTests();
    books.stop();
}

} // namespace WorkspaceBooks
