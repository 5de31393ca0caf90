// The connection guard: for as long as the program runs it checks every few
// seconds whether the server that holds the books answers, takes the books
// into read-only mode when it stops and back out when it returns, and shows
// the connection-lost dialog for a storage problem that read-only mode does
// not cover. Everything runs on the window's thread; the state is static.
#pragma once

#include "container/Json.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

struct PgSettings;

class Navigator;

class ConnectionGuard final : public QObject {
    Q_OBJECT
  public:
    // Seconds until the next check while all is well, and while a problem stands.
    static constexpr int kQuietSeconds = 15;
    static constexpr int kProblemSeconds = 5;
    // How long a check waits for the TCP connection; tests shorten it.
    static inline std::chrono::milliseconds tcpLimit = std::chrono::seconds(3);

    // Announces changes of nextTry and checking (by name).
    static ConnectionGuard& notifier();

    // Installs the read-only lock, watches the storage state and starts the
    // one-second ticker and a first check; a second call does nothing.
    static void start();
    // Ends the ticker and the watches; the window calls it when it goes.
    static void stop();
    static bool started();
    // One reachability check with its consequences; a call while one runs
    // returns at once.
    static QCoro::Task<void> check();

    static int nextTry();
    static bool checking();
    // Why the books went read-only when the server stopped answering; names
    // the server's address as a left-to-right run.
    static QString unreachableText(const PgSettings& settings);

    // The page stack that dialogs and toasts go over: the one of the main
    // window, or null while there is none.
    static Navigator* navigator();

    // A problem stands that read-only mode does not cover.
    static bool _needsDialog();
    // Shows the connection-lost dialog when it is due and not shown yet.
    static void _sync();
    static void _tellBack();
    static void _tellSetAside(const QString& path);
    // A person or product saved while the server could not be asked was
    // stored with another «شناسه»: another computer had given its number.
    static QString idMovedText(const QString& section, const Json& record, long long from, long long to);
    static void _tellIdMoved(const QString& section, const Json& record, long long from, long long to);
    static bool dialogOpen();

    // Forgets every state, the ticker included; for tests.
    static void resetForTests();

  Q_SIGNALS:
    void changed(const QString& field);

  private:
    using QObject::QObject;
};

// The program's waits (the ticker's second, the toast's interval): through
// Database::hooks().wait when tests step time, else a timer.
QCoro::Task<void> guardWait(int ms);
