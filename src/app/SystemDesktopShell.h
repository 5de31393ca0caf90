// The real desktop: QDesktopServices with one local-file URL.
#pragma once

#include "platform/DesktopShell.h"

class SystemDesktopShell final : public DesktopShell {
public:
    bool openLocalUrl(const QUrl& url) override;
};
