#include "server/ui/ConnectionGuard.h"

#include "auth/AccountService.h"
#include "container/Completion.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "platform/DevLog.h"
#include "server/PgBackend.h"
#include "server/ui/ConnectionLostDialog.h"
#include "server/ui/ViewerFrame.h"
#include "server/ui/ViewerInputLock.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/ElementStyle.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct GuardState {
    int nextTry = 5;
    bool checking = false;
    bool started = false;
    bool dialogOpen = false;
    // The check running found the server answering.
    bool answered = false;
    // The books' connection found the server gone since the last check.
    bool lostTold = false;
    // The books' connection told of a lost server after the running check
    // found it answering: one more check follows that one.
    bool lostMeanwhile = false;
    // A new start (after resetForTests) ends the ticker of the old one.
    int generation = 0;
    QList<QMetaObject::Connection> watches;
    // The ticker's own timer wait, finished early when the guard stops so
    // that its coroutine ends instead of waiting past the window.
    std::shared_ptr<Completion> tickerWait;
};

GuardState& guardState() {
    static GuardState s;
    return s;
}

void setNextTry(int value) {
    GuardState& s = guardState();
    if (s.nextTry == value) return;
    s.nextTry = value;
    Q_EMIT ConnectionGuard::notifier().changed(QStringLiteral("nextTry"));
}

void setChecking(bool value) {
    GuardState& s = guardState();
    if (s.checking == value) return;
    s.checking = value;
    Q_EMIT ConnectionGuard::notifier().changed(QStringLiteral("checking"));
}

// Whether a plain TCP connection to the server opens within the limit; no
// PostgreSQL exchange.
QCoro::Task<bool> guardReachable(QString host, int port) {
    auto done = std::make_shared<Completion>();
    auto* socket = new QTcpSocket;
    auto* limit = new QTimer(socket);
    limit->setSingleShot(true);
    QObject::connect(socket, &QTcpSocket::connected, socket, [done] { done->finish(); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [done](QAbstractSocket::SocketError) { done->finish(QStringLiteral("error")); });
    QObject::connect(limit, &QTimer::timeout, socket, [done] { done->finish(QStringLiteral("time limit")); });
    limit->start(ConnectionGuard::tcpLimit);
    socket->connectToHost(host, static_cast<quint16>(port));
    bool reached = true;
    try {
        co_await Completion::wait(done);
    } catch (const StorageSaveError&) {
        reached = false;
    }
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
    co_return reached;
}

// Whether the books' login is taken: a server shutting down or starting up
// still opens TCP connections but refuses every login meanwhile.
QCoro::Task<bool> guardLoginTaken() {
    const auto pg = std::dynamic_pointer_cast<PgBackend>(StorageService::storageCTRL().backend);
    if (!pg) co_return true;
    const PgSettings login = pg->settings();
    try {
        std::unique_ptr<PgConnection> probe = co_await PgConnection::open(PgConnectOptions::of(login, login.database));
        probe->close();
    } catch (const ServerOutOfReach&) {
        co_return false;
    } catch (...) {
    }
    co_return true;
}

QString guardUnreachableText(const PgSettings& settings) {
    return QStringLiteral("سرور PostgreSQL (") + ElementStyle::isolatedLtr(settings.display()) +
           QStringLiteral(") پاسخ نمی‌دهد. روشن بودن سرور، شبکه و آدرس آن را بررسی کنید.");
}

QCoro::Task<void> guardTicker(int generation) {
    for (;;) {
        if (Database::hooks().wait) {
            co_await guardWait(1000);
        } else {
            auto done = std::make_shared<Completion>();
            guardState().tickerWait = done;
            QTimer::singleShot(1000, qApp, [done] { done->finish(); });
            co_await Completion::wait(done);
        }
        GuardState& s = guardState();
        if (s.generation != generation) co_return;
        // The countdown stands still while a check runs.
        if (s.checking) continue;
        setNextTry(s.nextTry - 1);
        if (s.nextTry <= 0) ConnectionGuard::check();
    }
}

QCoro::Task<void> guardShowDialog(QPointer<Navigator> navigator) {
    GuardState& s = guardState();
    s.dialogOpen = true;
    setNextTry(ConnectionGuard::kProblemSeconds);
    auto* dialog = new AppDialogWindow(navigator, new ConnectionLostDialog);
    EscapeToBack::setBarrierDismissible(dialog, false);
    const int generation = s.generation;
    co_await AppDialogWindow::run(dialog);
    if (guardState().generation == generation) guardState().dialogOpen = false;
}

// Runs after the frame being drawn is finished.
void guardLater(std::function<void()> work) { QTimer::singleShot(0, qApp, std::move(work)); }

} // namespace

QString ConnectionGuard::unreachableText(const PgSettings& settings) { return guardUnreachableText(settings); }

QCoro::Task<void> guardWait(int ms) {
    if (Database::hooks().wait) {
        co_await Database::hooks().wait(ms);
        co_return;
    }
    auto done = std::make_shared<Completion>();
    QTimer::singleShot(ms, qApp, [done] { done->finish(); });
    co_await Completion::wait(done);
}

ConnectionGuard& ConnectionGuard::notifier() {
    static ConnectionGuard* instance = new ConnectionGuard;
    return *instance;
}

int ConnectionGuard::nextTry() { return guardState().nextTry; }
bool ConnectionGuard::checking() { return guardState().checking; }
bool ConnectionGuard::started() { return guardState().started; }
bool ConnectionGuard::dialogOpen() { return guardState().dialogOpen; }

Navigator* ConnectionGuard::navigator() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || qobject_cast<AppDialogWindow*>(top)) continue;
        if (auto* nav = top->findChild<Navigator*>()) return nav;
    }
    return nullptr;
}

void ConnectionGuard::start() {
    GuardState& s = guardState();
    if (s.started) return;
    s.started = true;
    ViewerInputLock::install();
    StorageController& c = StorageService::storageCTRL();
    static const QStringList watched = {
        QStringLiteral("kind"),     QStringLiteral("settings"), QStringLiteral("problem"),
        QStringLiteral("openError"), QStringLiteral("saveError"), QStringLiteral("conflict"),
        QStringLiteral("lockedMeta"), QStringLiteral("viewer")};
    s.watches << QObject::connect(&c, &StorageController::changed, &notifier(), [](const QString& field) {
        StorageController& c = StorageService::storageCTRL();
        if (watched.contains(field)) _sync();
        if (field == QLatin1String("viewer") && c.viewer())
            guardLater([] {
                if (StorageService::storageCTRL().viewer()) showViewerExplanation();
            });
        if (field == QLatin1String("setAsidePath") && !c.setAsidePath().isEmpty())
            guardLater([path = c.setAsidePath()] { _tellSetAside(path); });
    });
    // A server gone is checked at once, not at the next turn of the
    // countdown: a computer that is only reading would otherwise learn of
    // it up to a whole period late, and miss a short outage altogether.
    PgBackend::serverLost = [generation = s.generation] {
        GuardState& s = guardState();
        if (s.generation != generation) return;
        s.lostTold = true;
        if (s.checking) {
            if (s.answered) s.lostMeanwhile = true;
            return;
        }
        check();
    };
    PgBackend::idMoved = [generation = s.generation](const QString& section, const Json& record, long long from,
                                                     long long to) {
        if (guardState().generation == generation) _tellIdMoved(section, record, from, to);
    };
    guardTicker(s.generation);
    check();
}

QCoro::Task<void> ConnectionGuard::check() {
    GuardState& s = guardState();
    if (s.checking) co_return;
    setChecking(true);
    // A guard stopped meanwhile (its window gone) leaves the books alone.
    const int generation = s.generation;
    StorageController& c = StorageService::storageCTRL();
    try {
        if (c.kind() != StorageKind::postgres) {
            c.setProblem(QString());
        } else {
            const PgSettings settings = c.settings();
            bool reached = co_await guardReachable(settings.host, settings.port);
            // Told by the books' connection that the server went: the TCP
            // answer alone may come from a server that is shutting down.
            if (reached && std::exchange(guardState().lostTold, false) && guardState().generation == generation)
                reached = co_await guardLoginTaken();
            if (guardState().generation != generation) {
                guardState().checking = false;
                co_return;
            }
            guardState().answered = reached;
            if (!reached) {
                const QString text = guardUnreachableText(settings);
                c.setProblem(text);
                const bool onServer = c.backend && c.backend->kind() == SliceBackend::Kind::postgres;
                if (onServer && !c.viewer()) {
                    StorageService::enterViewer(text);
                    co_await AccountService::reopenBooks();
                }
            } else {
                c.setProblem(QString());
                if (c.viewer()) {
                    // Books opened from the offline copy must be opened again
                    // from the server, which also sends what they kept.
                    if (!StorageService::leaveViewer()) co_await AccountService::reopenBooks();
                    if (!StorageService::storageCTRL().viewer()) _tellBack();
                } else if (!c.openError().isEmpty() && !c.lockedMeta()) {
                    co_await AccountService::retryStorage();
                }
            }
        }
    } catch (...) {
        DevLog::write(QStringLiteral("Connection check failed: ") + describeFailure(std::current_exception()));
    }
    guardState().answered = false;
    setChecking(false);
    // Read-only mode is a problem too: it is left only by a check, which
    // must come as soon as while any other problem stands.
    const StorageController& after = StorageService::storageCTRL();
    setNextTry(after.connectionProblem().isEmpty() && !after.viewer() ? kQuietSeconds : kProblemSeconds);
    _sync();
    if (std::exchange(guardState().lostMeanwhile, false) && guardState().generation == generation)
        guardLater([generation] {
            if (guardState().generation == generation) check();
        });
}

bool ConnectionGuard::_needsDialog() {
    const StorageController& c = StorageService::storageCTRL();
    return !c.connectionProblem().isEmpty() && !c.viewer();
}

void ConnectionGuard::_sync() {
    if (!_needsDialog() || guardState().dialogOpen) return;
    const int generation = guardState().generation;
    guardLater([generation] {
        GuardState& s = guardState();
        if (s.generation != generation || s.dialogOpen || !_needsDialog()) return;
        Navigator* nav = navigator();
        if (!nav) return;
        guardShowDialog(nav);
    });
}

void ConnectionGuard::_tellBack() {
    Navigator* nav = navigator();
    if (!nav) return;
    GlassToast::showGlassToast(QStringLiteral("برنامه به حالت عادی برگشت و اطلاعات از سرور تازه شد."),
                               {.caption = QStringLiteral("اتصال برقرار شد"),
                                .context = nav,
                                .duration = std::chrono::seconds(5),
                                .icon = Glyphs::checkCircle,
                                .kind = GlassToastKind::success});
}

QString ConnectionGuard::idMovedText(const QString& section, const Json& record, long long from, long long to) {
    const auto member = [&](const char* name) {
        const auto found = record.find(name);
        return found != record.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()).trimmed()
                                                           : QString();
    };
    const bool person = section == QLatin1String("PersonsDB");
    const QString name = person ? (member("Name") + QLatin1Char(' ') + member("Family")).trimmed() : member("Name");
    const QString subject = person ? QStringLiteral("شخص") : QStringLiteral("کالا");
    const auto digits = [](long long n) { return AmountText::localizeDigits(QString::number(n)); };
    return QStringLiteral("شناسه ") + digits(from) +
           QStringLiteral(" را دستگاه دیگری پیش از رسیدن این ذخیره به سرور گرفته بود؛ ") +
           (name.isEmpty() ? QStringLiteral("این ") + subject
                           : subject + QStringLiteral(" «") + name + QStringLiteral("»")) +
           QStringLiteral(" با شناسه ") + digits(to) + QStringLiteral(" ذخیره شد.");
}

void ConnectionGuard::_tellIdMoved(const QString& section, const Json& record, long long from, long long to) {
    Navigator* nav = navigator();
    if (!nav) return;
    GlassToast::showGlassToast(idMovedText(section, record, from, to),
                               {.caption = QStringLiteral("شناسه تغییر کرد"),
                                .context = nav,
                                .duration = std::chrono::seconds(10),
                                .kind = GlassToastKind::warning});
}

void ConnectionGuard::_tellSetAside(const QString& path) {
    QPointer<Navigator> nav = navigator();
    if (!nav) return;
    [](QPointer<Navigator> nav, QString path) -> QCoro::Task<void> {
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("setAsideNotice"));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        auto* text = TextBuilders::text(
            QStringLiteral("چند تغییری که پیش از قطع اتصال در این دستگاه ثبت شده بود، ذخیره نشد؛ چون همان اسناد در "
                           "این فاصله در دستگاه دیگری تغییر کرده بود و ذخیره‌ی آن‌ها کارِ آن دستگاه را پاک می‌کرد."
                           "\n\nاین تغییرها در این فایل نگه داشته شده تا بتوانید آن‌ها را ببینید و دوباره وارد "
                           "کنید:\n") +
                path,
            13);
        text->setLineHeight(1.8);
        text->setObjectName(QStringLiteral("setAsideText"));
        column->addWidget(text);
        const QColor orange = QColor::fromRgb(0xF5, 0x7C, 0x00);
        QPushButton* understood = AppDialogShell::filledButton(QStringLiteral("متوجه شدم"), orange);
        understood->setObjectName(QStringLiteral("understood"));
        QObject::connect(understood, &QPushButton::clicked, understood, [understood] {
            StorageService::storageCTRL().setSetAsidePath(QString());
            AppDialog::close(understood, QVariant(true));
        });
        AppDialogShellOptions options;
        options.actions.append(understood);
        options.maxWidth = 440;
        co_await AppDialog::showAppDialog(nav, orange, Glyphs::warning,
                                          QStringLiteral("برخی تغییرها به سرور نرسید"), body, options);
    }(nav, path);
}

void ConnectionGuard::stop() {
    GuardState& s = guardState();
    for (const QMetaObject::Connection& watch : s.watches)
        QObject::disconnect(watch);
    s.watches.clear();
    s.started = false;
    s.lostMeanwhile = false;
    s.answered = false;
    s.lostTold = false;
    PgBackend::serverLost = nullptr;
    PgBackend::idMoved = nullptr;
    ++s.generation;
    // The ticker wakes now, sees the new generation and ends.
    if (std::shared_ptr<Completion> wait = std::exchange(s.tickerWait, nullptr)) wait->finish();
}

void ConnectionGuard::resetForTests() {
    stop();
    GuardState& s = guardState();
    s.nextTry = 5;
    s.checking = false;
    s.dialogOpen = false;
    ViewerInputLock::resetForTests();
}

#include "moc_ConnectionGuard.cpp"
