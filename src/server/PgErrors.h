// The failures of the PostgreSQL client. A network failure (refused, lost,
// a time limit run out) is ServerOutOfReach (storage/ServerBackends.h).
#pragma once

#include <QString>
#include <stdexcept>

// The server refused a statement or a login: its SQLSTATE and message.
class PgServerError : public std::runtime_error {
  public:
    PgServerError(QString sqlState, QString message)
        : std::runtime_error((sqlState + QStringLiteral(": ") + message).toStdString()),
          m_sqlState(std::move(sqlState)), m_message(std::move(message)) {}
    const QString& sqlState() const { return m_sqlState; }
    // The server's primary message, without the code.
    const QString& serverMessage() const { return m_message; }

  private:
    QString m_sqlState;
    QString m_message;
};

// The client gave up without a server's answer that is not a network failure
// ("no password supplied", TLS refused); the text is the client's.
class PgClientError : public std::runtime_error {
  public:
    explicit PgClientError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// A refusal that means the server cannot take us yet (starting up, shutting
// down, the connection failing), not that it refuses us: callers treat it as
// a server out of reach, which a later try overcomes.
bool pgNotReachableYet(const QString& sqlState);
