// The local time zone for one test: sets TZ while it lives and puts the
// previous setting back, so tests of local days and clock changes do not
// depend on the machine's zone.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

class LocalZone {
  public:
    explicit LocalZone(const char* zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

  private:
    QByteArray m_old;
    bool m_had;
};
