// A desktop that records what it was asked to open, and refuses when told to.
// Installs itself while alive.
#pragma once

#include "platform/DesktopShell.h"

#include <QList>

class RecordingDesktopShell final : public DesktopShell {
public:
    RecordingDesktopShell() { DesktopShell::install(this); }
    ~RecordingDesktopShell() override { DesktopShell::install(nullptr); }
    RecordingDesktopShell(const RecordingDesktopShell&) = delete;
    RecordingDesktopShell& operator=(const RecordingDesktopShell&) = delete;

    bool openLocalUrl(const QUrl& url) override {
        opened << url;
        return !refuse;
    }

    QList<QUrl> opened;
    bool refuse = false;
};
