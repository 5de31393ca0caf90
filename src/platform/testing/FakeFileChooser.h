// A file chooser that gives a set answer and records what it was asked.
// Installs itself while alive.
#pragma once

#include "platform/FileChooser.h"

#include <QList>

class FakeFileChooser final : public FileChooser {
public:
    struct Ask {
        QString title;
        QString extension;
    };

    explicit FakeFileChooser(std::optional<QString> answer = std::nullopt) : answer(std::move(answer)) {
        FileChooser::install(this);
    }
    ~FakeFileChooser() override { FileChooser::install(nullptr); }
    FakeFileChooser(const FakeFileChooser&) = delete;
    FakeFileChooser& operator=(const FakeFileChooser&) = delete;

    std::optional<QString> chooseFile(const QString& title, const QString& extension) override {
        asked.push_back(Ask{title, extension});
        return answer;
    }

    std::optional<QString> answer;
    QList<Ask> asked;
};
