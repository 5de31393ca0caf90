// The real file chooser: the system's own open-file dialog over the window
// that has the focus, limited to one extension.
#pragma once

#include "platform/FileChooser.h"

class SystemFileChooser final : public FileChooser {
public:
    std::optional<QString> chooseFile(const QString& title, const QString& extension) override;
};
