// Asking the user for one existing file of one extension. The window layer
// installs the real chooser at start-up; until then nothing is chosen. Tests
// install a double.
#pragma once

#include <QString>
#include <optional>

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen file's path, or nullopt when the user gave none. The
    // extension is given without its dot ("exe").
    virtual std::optional<QString> chooseFile(const QString& title, const QString& extension) = 0;

    static FileChooser& current();
    // Installs a chooser (not owned); nullptr restores the one that chooses nothing.
    static void install(FileChooser* chooser);
};
