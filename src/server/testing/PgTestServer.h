// A real PostgreSQL 15 server for tests: Debian's binaries, a fresh cluster in
// a folder under the system's temporary folder, listening on 127.0.0.1 only,
// on a port found free at run time. When the tests run as root the server
// runs as the "postgres" user, which owns the folder. One server serves a
// whole test program; each test takes a database of its own. The server is
// killed and its folder removed when the program ends, also when it crashes.
#pragma once

#include "storage/PgSettings.h"

#include <QString>
#include <string>

class PgTestServer {
  public:
    // The test program's server, started on first use.
    static PgTestServer& shared();

    // Makes the cluster and starts the server; throws when it cannot.
    PgTestServer();
    // Kills the server and removes its folder.
    ~PgTestServer();
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    int port() const { return m_port; }
    // The superuser's password; the server refuses TCP logins without it.
    static QString password() { return QStringLiteral("pw-'\"\\ تست"); }
    // The superuser's login to one database.
    PgSettings settings(const QString& database) const;
    // A new empty database with a name not used before in this run.
    QString createDatabase();
    // Runs statements as the superuser on a database and waits (test set-up).
    void execAdmin(const QString& database, const QString& sql) const;

    // Turns TLS on with a certificate made for the run (openssl's command),
    // restarting the server; plain connections are still taken.
    void enableTls();
    bool tls() const { return m_tls; }
    // A new certificate (and key) in place of the old, restarting the server.
    void replaceCertificate();

    // Fast shutdown, waiting for the end.
    void stop();
    // Immediate shutdown (no checkpoint, sessions dropped), waiting for the end.
    void stopImmediately();
    // SIGKILL of the server and every process it started, as a crash of
    // its machine would; once it returns, no session of it answers.
    void kill();
    // Starts again on the same port and folder after stop() or kill().
    void start();
    bool running() const { return m_pid > 0; }
    // The server's own log file.
    std::string logPath() const { return m_folder + "/log"; }

  private:
    void run(const std::vector<std::string>& command, bool mayFail = false) const;
    std::vector<std::string> asOwner(std::vector<std::string> command) const;
    bool tryStart();
    void makeCertificate();

    std::string m_folder;
    std::string m_data;
    int m_port = 0;
    int m_pid = 0;
    int m_databases = 0;
    bool m_tls = false;
};
