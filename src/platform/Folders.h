// Where the user's documents and downloads live. The program keeps its books
// under the documents folder; tests point both at a temporary folder.
#pragma once

#include <QString>

class Folders {
public:
    virtual ~Folders() = default;
    virtual QString documents() const = 0;
    virtual QString downloads() const = 0;

    static const Folders& current();
    // Installs folders (not owned); nullptr restores the system's.
    static void install(const Folders* folders);
};

class SystemFolders final : public Folders {
public:
    QString documents() const override;
    QString downloads() const override;
};

// Both folders under one root, created on demand; what tests and a portable
// run use.
class FixedFolders final : public Folders {
public:
    explicit FixedFolders(QString root);
    QString documents() const override;
    QString downloads() const override;

private:
    QString m_root;
};
