// A launcher for tests: records each start and answers what the test set.
#pragma once

#include "platform/InstallerLaunch.h"

#include <functional>
#include <vector>

class FakeInstallerLaunch final : public InstallerLaunch {
  public:
    struct Start {
        QString program;
        QStringList arguments;
    };

    FakeInstallerLaunch() { InstallerLaunch::install(this); }
    ~FakeInstallerLaunch() override { InstallerLaunch::install(nullptr); }
    FakeInstallerLaunch(const FakeInstallerLaunch&) = delete;
    FakeInstallerLaunch& operator=(const FakeInstallerLaunch&) = delete;

    std::optional<QString> startDetached(const QString& program, const QStringList& arguments) override {
        starts.push_back({program, arguments});
        if (onStart) onStart(program);
        return failure;
    }

    std::vector<Start> starts;
    // Set to make every start fail with this text.
    std::optional<QString> failure;
    // Called at each start, before it answers.
    std::function<void(const QString& program)> onStart;
};
