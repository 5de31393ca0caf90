// Steps the tests of both invoice workspaces (accounting and fast) take the
// same way.
#pragma once

#include "support/Await.h"
#include "support/TypeText.h"

#include <QApplication>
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

// Keys as a user presses them: to whatever holds the focus now (the
// window itself when nothing does, where they are lost).
inline QWidget* keyTarget() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : QApplication::activeWindow();
}
inline void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Ctrl with a letter carries its control character, as a keyboard sends it.
    if (mods == Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z)
        QTest::sendKeyEvent(QTest::Click, keyTarget(), key, QString(QChar(key - Qt::Key_A + 1)), mods);
    else
        QTest::keyClick(keyTarget(), key, mods);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
inline void typeHere(const QString& text) {
    typeText(keyTarget(), text);
    QCoreApplication::processEvents();
}

} // namespace WorkspaceTestKit
