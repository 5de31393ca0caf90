// Steps the tests of both invoice workspaces (accounting and fast) take the
// same way.
#pragma once

#include "support/Await.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QString>
#include <QTest>

#include "widgets/Navigator.h"

namespace WorkspaceTestKit {

// The editor of the tab at `position`, once it has opened its invoice.
template <typename Page> auto ready(Page* page, int position) {
    auto* editor = page->editorAt(position);
    await(editor->whenOpen());
    QCoreApplication::processEvents();
    return editor;
}

// Rows in two money units: the editor refuses to store them.
template <typename Editor> void makeUnsavable(Editor* editor) {
    editor->controller()->addItem().currency = QStringLiteral("IRT");
    editor->controller()->addItem().currency = QStringLiteral("USD");
    editor->controller()->markDirty();
    QCoreApplication::processEvents();
}

// Shows `page` in `window`, wide, then narrows the window to a phone's
// width; the page must follow into its narrow layout.
template <typename Page> void showWideThenNarrow(QMainWindow& window, Page* page) {
    auto* nav = new Navigator;
    window.setCentralWidget(nav);
    nav->push(page);
    window.resize(1100, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!page->isNarrow());
    window.resize(420, 800);
    QCoreApplication::processEvents();
    QCOMPARE(window.width(), 420);
    QVERIFY(page->isNarrow());
}

} // namespace WorkspaceTestKit
