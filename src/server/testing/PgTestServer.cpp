#include "server/testing/PgTestServer.h"

#include <QDir>
#include <QTcpServer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <libpq-fe.h>
#include <optional>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const std::string kBin = "/usr/lib/postgresql/15/bin/";

// The running postmaster, for the crash handlers (async-signal-safe reads).
std::atomic<pid_t> g_postmaster{0};
std::atomic<bool> g_handlersInstalled{false};

void killOnSignal(int sig) {
    const pid_t pid = g_postmaster.load();
    if (pid > 0) ::kill(pid, SIGKILL);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void installCrashHandlers() {
    if (g_handlersInstalled.exchange(true)) return;
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, killOnSignal);
}

// The state letter and parent of a process from /proc; nullopt once it is gone.
struct ProcState {
    char state = 0;
    pid_t parent = 0;
};
std::optional<ProcState> procState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(close + 1));
    ProcState found;
    if (!(rest >> found.state >> found.parent)) return std::nullopt;
    return found;
}

// Gone, or a zombie nobody reaps (the postmaster is not our child).
bool processGone(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    const std::optional<ProcState> now = procState(pid);
    return now && now->state == 'Z';
}

// The processes the postmaster started: its sessions and its helpers.
std::vector<pid_t> serverChildren(pid_t postmaster) {
    std::vector<pid_t> children;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        const std::optional<ProcState> state = procState(pid);
        if (state && state->parent == postmaster) children.push_back(pid);
    }
    return children;
}

int freeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port on 127.0.0.1");
    return probe.serverPort();
}

PgTestServer* g_shared = nullptr;

} // namespace

PgTestServer& PgTestServer::shared() {
    if (!g_shared) {
        g_shared = new PgTestServer;
        std::atexit([] {
            delete g_shared;
            g_shared = nullptr;
        });
    }
    return *g_shared;
}

PgTestServer::PgTestServer() {
    if (!std::filesystem::exists(kBin + "postgres"))
        throw std::runtime_error("PostgreSQL 15 is not installed (" + kBin + "); run scripts/setup-deps.sh");
    installCrashHandlers();
    std::string pattern = QDir::tempPath().toStdString() + "/tovinel-testpg-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the test server");
    m_folder = pattern;
    m_data = m_folder + "/data";
    {
        std::ofstream pw(m_folder + "/pw");
        pw << password().toStdString() << "\n";
    }
    if (getuid() == 0) {
        // The server refuses to run as root; its own user owns the folder.
        const passwd* owner = getpwnam("postgres");
        if (!owner) throw std::runtime_error("no user \"postgres\" to run the test server as");
        for (const std::string& path : {m_folder, m_folder + "/pw"})
            if (chown(path.c_str(), owner->pw_uid, owner->pw_gid) != 0)
                throw std::runtime_error("cannot hand " + path + " to the postgres user");
    }
    run(asOwner({kBin + "initdb", "-D", m_data, "-U", "postgres", "--pwfile=" + m_folder + "/pw",
                 "--auth-host=scram-sha-256", "--auth-local=trust", "-E", "UTF8", "--locale=C",
                 "--no-sync"}));
    std::filesystem::remove(m_folder + "/pw");
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freeLoopbackPort();
        if (tryStart()) return;
    }
    throw std::runtime_error("the test server did not start; see " + m_folder + "/log");
}

PgTestServer::~PgTestServer() {
    if (m_pid > 0) {
        // Immediate shutdown ends the server's own processes too, so none
        // writes into the folder while it is removed.
        try {
            run(asOwner({kBin + "pg_ctl", "-D", m_data, "-m", "immediate", "-w", "-t", "10", "stop"}), true);
        } catch (...) {
        }
        if (!processGone(m_pid)) ::kill(m_pid, SIGKILL);
        g_postmaster = 0;
    }
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::error_code failed;
        std::filesystem::remove_all(m_folder, failed);
        if (!failed && !std::filesystem::exists(m_folder)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> PgTestServer::asOwner(std::vector<std::string> command) const {
    if (getuid() != 0) return command;
    command.insert(command.begin(), {"runuser", "-u", "postgres", "--"});
    return command;
}

void PgTestServer::run(const std::vector<std::string>& command, bool mayFail) const {
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = m_folder + "/commands.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, m_folder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot run " + command.front());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!mayFail && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        throw std::runtime_error(command.front() + " failed; see " + log);
}

bool PgTestServer::tryStart() {
    const std::string options =
        "-p " + std::to_string(m_port) + " -c listen_addresses=127.0.0.1 -k '" + m_folder +
        // Commits reach the system's cache, so a killed server keeps them;
        // nothing waits for the disk. A small log keeps the folder small.
        "' -c fsync=off -c full_page_writes=off" + " -c max_connections=60 -c shared_buffers=16MB" +
        " -c max_wal_size=64MB -c min_wal_size=32MB" +
        (m_tls ? " -c ssl=on -c ssl_cert_file='" + m_folder + "/server.crt' -c ssl_key_file='" + m_folder +
                     "/server.key'"
               : std::string());
    run(asOwner({kBin + "pg_ctl", "-D", m_data, "-l", m_folder + "/log", "-o", options, "-w", "-t", "30",
                 "start"}),
        true);
    std::ifstream pidFile(m_data + "/postmaster.pid");
    int pid = 0;
    if (!(pidFile >> pid) || pid <= 0 || processGone(pid)) return false;
    m_pid = pid;
    g_postmaster = pid;
    return true;
}

void PgTestServer::start() {
    if (m_pid > 0) return;
    // After a kill the old server's sessions may still hold its shared
    // memory for a moment; they leave as soon as they notice.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (tryStart()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("the test server did not start again; see " + m_folder + "/log");
}

void PgTestServer::enableTls() {
    if (m_tls) return;
    makeCertificate();
    m_tls = true;
    const bool wasRunning = running();
    stop();
    if (wasRunning) start();
}

void PgTestServer::replaceCertificate() {
    makeCertificate();
    const bool wasRunning = running();
    stop();
    if (wasRunning) start();
}

void PgTestServer::makeCertificate() {
    const std::string key = m_folder + "/server.key";
    run(asOwner({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", key, "-out", m_folder + "/server.crt", "-days", "2", "-subj",
                 "/CN=127.0.0.1"}));
    // The server refuses a key that others may read.
    std::filesystem::permissions(key,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
}

void PgTestServer::stop() {
    if (m_pid <= 0) return;
    run(asOwner({kBin + "pg_ctl", "-D", m_data, "-m", "fast", "-w", "-t", "30", "stop"}));
    m_pid = 0;
    g_postmaster = 0;
}

void PgTestServer::stopImmediately() {
    if (m_pid <= 0) return;
    run(asOwner({kBin + "pg_ctl", "-D", m_data, "-m", "immediate", "-w", "-t", "30", "stop"}));
    m_pid = 0;
    g_postmaster = 0;
}

void PgTestServer::kill() {
    if (m_pid <= 0) return;
    // A session outliving its postmaster goes on answering its client, and
    // committing, until it notices: a crash takes every process of the
    // server. Held stopped, the postmaster starts none while they are found.
    ::kill(m_pid, SIGSTOP);
    for (std::optional<ProcState> state = procState(m_pid); state && state->state != 'T' && state->state != 'Z';
         state = procState(m_pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::vector<pid_t> children = serverChildren(m_pid);
    ::kill(m_pid, SIGKILL);
    for (pid_t child : children) ::kill(child, SIGKILL);
    while (!processGone(m_pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (pid_t child : children)
        while (!processGone(child))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_pid = 0;
    g_postmaster = 0;
}

PgSettings PgTestServer::settings(const QString& database) const {
    PgSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = m_port;
    s.database = database;
    s.user = QStringLiteral("postgres");
    s.password = password();
    return s;
}

void PgTestServer::execAdmin(const QString& database, const QString& sql) const {
    const std::string port = std::to_string(m_port), db = database.toStdString(),
                      pw = password().toStdString();
    const char* const keywords[] = {"hostaddr", "port",     "dbname",     "user",
                                    "password", "passfile", "gssencmode", nullptr};
    const char* const values[] = {"127.0.0.1", port.c_str(), db.c_str(),
                                  "postgres",  pw.c_str(),   "/nonexistent/tovinel-no-passfile",
                                  "disable",   nullptr};
    PGconn* conn = PQconnectdbParams(keywords, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string error = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("test server login failed: " + error);
    }
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    const std::string error = PQresultErrorMessage(result);
    PQclear(result);
    PQfinish(conn);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("test server statement failed: " + error);
}

QString PgTestServer::createDatabase() {
    const QString name = QStringLiteral("test_%1").arg(++m_databases);
    const std::string port = std::to_string(m_port), pw = password().toStdString();
    const char* const keywords[] = {"hostaddr", "port",     "dbname",     "user",
                                    "password", "passfile", "gssencmode", nullptr};
    const char* const values[] = {"127.0.0.1", port.c_str(), "postgres",
                                  "postgres",  pw.c_str(),   "/nonexistent/tovinel-no-passfile",
                                  "disable",   nullptr};
    PGconn* conn = PQconnectdbParams(keywords, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string error = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("test server login failed: " + error);
    }
    const QByteArray utf8 = name.toUtf8();
    char* quoted = PQescapeIdentifier(conn, utf8.constData(), static_cast<size_t>(utf8.size()));
    const std::string sql = std::string("CREATE DATABASE ") + quoted + " ENCODING 'UTF8'";
    PQfreemem(quoted);
    PGresult* result = PQexec(conn, sql.c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string error = PQresultErrorMessage(result);
    PQclear(result);
    PQfinish(conn);
    if (!ok) throw std::runtime_error("CREATE DATABASE failed: " + error);
    return name;
}
