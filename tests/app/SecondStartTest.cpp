// Two starts of the program on one home folder, as two real processes run
// by the exit driver (ExitDriver.cpp) under the sanitizers: while the first
// has the books open, a second start opens nothing (no file of the books read
// or written through the program's file seam), brings the first forward,
// which says why, and ends with code 0. A first start killed leaves its lock
// behind; the next start opens the books all the same and ends cleanly.
#include "support/ProgramChild.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

namespace {

// Limits that only keep a hung child from hanging the run.
constexpr int kStartedChildLimitMs = 180'000;

const QString kTypedPhone = QStringLiteral("۰۹۱۲ ۱۲۳ ۴۵۶۷");

// The sanitizer's mark in what the child wrote, with the whole report on
// standard error (the test's message keeps only its start); empty when none.
QString sanitizerReport(const ProgramChild& child) {
    const QString mark = sanitizerMarkIn(child.errors());
    if (!mark.isEmpty()) std::fputs(qPrintable(child.errors()), stderr);
    return mark;
}

} // namespace

class SecondStartTest : public QObject {
    Q_OBJECT
  private slots:
    void aSecondStartOpensNothingAndBringsTheFirstForward() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString driver = QStringLiteral(EXIT_DRIVER);

        ProgramChild first(driver, home.path(), {kTypedPhone, QStringLiteral("hold")});
        QVERIFY2(first.started(), qPrintable(first.errorString()));
        QVERIFY2(first.waitForStep(QStringLiteral("waiting"), kStartedChildLimitMs),
                 qPrintable(first.output() + first.errors().right(4000)));

        ProgramChild second(driver, home.path(), {kTypedPhone, QStringLiteral("second")});
        QVERIFY2(second.started(), qPrintable(second.errorString()));
        QVERIFY2(second.finish(kStartedChildLimitMs),
                 qPrintable(QStringLiteral("the second start did not end:\n") + second.output()));
        QVERIFY2(!second.output().contains(QStringLiteral("step: opened the books")),
                 qPrintable(QStringLiteral("the second start opened the books:\n") + second.output()));
        QVERIFY2(second.output().contains(QStringLiteral("files: 0 read, 0 written\n")),
                 qPrintable(second.output()));
        const QString secondFault = sanitizerReport(second);
        QVERIFY2(secondFault.isEmpty(), qPrintable(secondFault));
        QVERIFY(second.endedNormally());
        QCOMPARE(second.exitCode(), 0);

        // The first was asked: its window, minimised, is in front again and
        // tells why.
        QVERIFY2(first.waitForStep(QStringLiteral("forward"), kStartedChildLimitMs),
                 qPrintable(first.output() + first.errors().right(4000)));
        QVERIFY2(first.output().contains(QStringLiteral("toast: توینل همین حالا باز است")),
                 qPrintable(first.output()));

        // Killed, the first leaves its lock file behind; the next start opens
        // the books, signs in and leaves with code 0.
        first.kill();
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("Documents/Accounting/Database.lock"))));
        ProgramChild next(driver, home.path(), {kTypedPhone, QStringLiteral("plain")});
        QVERIFY2(next.started(), qPrintable(next.errorString()));
        QVERIFY2(next.finish(kStartedChildLimitMs),
                 qPrintable(QStringLiteral("the start after a killed one did not end:\n") + next.output()));
        QVERIFY2(next.output().contains(QStringLiteral("step: answer")),
                 qPrintable(next.output() + next.errors().right(4000)));
        const QString nextFault = sanitizerReport(next);
        QVERIFY2(nextFault.isEmpty(), qPrintable(nextFault));
        QVERIFY(next.endedNormally());
        QCOMPARE(next.exitCode(), 0);
    }
};

QTEST_MAIN(SecondStartTest)
#include "SecondStartTest.moc"
