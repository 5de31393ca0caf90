#include "platform/DesktopShell.h"

#include <atomic>

namespace {
class NoDesktop final : public DesktopShell {
public:
    bool openLocalUrl(const QUrl&) override { return false; }
};

NoDesktop noDesktop;
std::atomic<DesktopShell*> installedShell{nullptr};
} // namespace

DesktopShell& DesktopShell::current() {
    DesktopShell* shell = installedShell.load();
    return shell ? *shell : noDesktop;
}

void DesktopShell::install(DesktopShell* shell) { installedShell.store(shell); }
