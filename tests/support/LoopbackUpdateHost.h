// The update host on loopback, for every test that can press the update
// check: an HTTPS server on 127.0.0.1 that the update service is pointed at
// while this lives, so a check never looks up or reaches the real host. One
// answer per path, anything else a 404; until told otherwise the manifest
// offers the running version, so a check finds nothing newer.
#pragma once

#include "support/LoopbackHttpServer.h"
#include "update/UpdateService.h"

#include <QMap>
#include <vector>

class LoopbackUpdateHost {
  public:
    LoopbackUpdateHost() {
        trustLoopbackCertificate();
        m_server.handle([this](const RecordedRequest& request) {
            if (m_answers.contains(request.path)) return m_answers.value(request.path);
            if (request.path == kManifestPath) return upToDate();
            return LoopbackHttpServer::response(404, {});
        });
        UpdateService::overrideUpdateHost(host());
    }
    ~LoopbackUpdateHost() { UpdateService::overrideUpdateHost(std::nullopt); }
    LoopbackUpdateHost(const LoopbackUpdateHost&) = delete;
    LoopbackUpdateHost& operator=(const LoopbackUpdateHost&) = delete;

    static constexpr const char* kManifestPath = "/Tovinel/Versions.json";

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.port()); }
    QString url(const QString& path) const { return m_server.url(path); }
    // Without a length the body ends when the connection closes.
    void answer(const QByteArray& path, int status, const QByteArray& body, bool withLength = true) {
        m_answers[path] = withLength ? LoopbackHttpServer::response(status, body, {}, "application/octet-stream")
                                     : QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(status) +
                                           QByteArrayLiteral(" Status\r\nconnection: close\r\n\r\n") + body;
    }
    std::vector<QByteArray> paths() const {
        std::vector<QByteArray> asked;
        for (const RecordedRequest& request : m_server.requests()) asked.push_back(request.path);
        return asked;
    }

  private:
    QByteArray upToDate() const {
        const QString manifest = QStringLiteral(R"({"version":"%1","build":%2,"url":"%3"})")
                                     .arg(UpdateService::runningVersion())
                                     .arg(UpdateService::runningBuild())
                                     .arg(url(QStringLiteral("/files/setup.exe")));
        return LoopbackHttpServer::response(200, manifest.toUtf8());
    }

    LoopbackHttpServer m_server{LoopbackHttpServer::Mode::Tls};
    QMap<QByteArray, QByteArray> m_answers;
};
