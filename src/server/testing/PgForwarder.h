// A TCP forwarder on 127.0.0.1 between a client and the test server, for
// tests of a network that fails: it can cut every connection at once (as a
// dropped link would) or go silent (bytes are held, nothing answers).
#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <vector>

class PgForwarder final : public QObject {
    Q_OBJECT
  public:
    explicit PgForwarder(int targetPort);
    ~PgForwarder() override;

    int port() const { return m_server.serverPort(); }
    // Resets every connection going through now; later ones are forwarded.
    void cut();
    // Holds every byte from now on, in both directions, without closing.
    void setSilent(bool silent);
    int connections() const { return static_cast<int>(m_pairs.size()); }

  private:
    struct Pair {
        std::unique_ptr<QTcpSocket> client;
        std::unique_ptr<QTcpSocket> server;
    };
    void accept();
    void pump(Pair* pair);

    QTcpServer m_server;
    int m_target;
    bool m_silent = false;
    std::vector<std::unique_ptr<Pair>> m_pairs;
};
