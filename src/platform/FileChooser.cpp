#include "platform/FileChooser.h"

#include <atomic>

namespace {
class NoFileChooser final : public FileChooser {
public:
    std::optional<QString> chooseFile(const QString&, const QString&) override { return std::nullopt; }
};

NoFileChooser noFileChooser;
std::atomic<FileChooser*> installedChooser{nullptr};
} // namespace

FileChooser& FileChooser::current() {
    FileChooser* chooser = installedChooser.load();
    return chooser ? *chooser : noFileChooser;
}

void FileChooser::install(FileChooser* chooser) { installedChooser.store(chooser); }
