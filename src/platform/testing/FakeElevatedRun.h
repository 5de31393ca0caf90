// An elevated run that records each program and argument vector and answers
// with what the test's function gives (by default: started, exit code 0).
// Installs itself while alive. `possible` false stands for a system without
// an elevated run (no installer can be started there).
#pragma once

#include "platform/ElevatedRun.h"

#include <QList>
#include <functional>

class FakeElevatedRun final : public ElevatedRun {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };
    using Behaviour = std::function<ElevatedRunResult(const QString& program, const QStringList& arguments)>;

    explicit FakeElevatedRun(Behaviour behaviour = {}) : m_behaviour(std::move(behaviour)) {
        ElevatedRun::install(this);
    }
    ~FakeElevatedRun() override { ElevatedRun::install(nullptr); }
    FakeElevatedRun(const FakeElevatedRun&) = delete;
    FakeElevatedRun& operator=(const FakeElevatedRun&) = delete;

    void setBehaviour(Behaviour behaviour) { m_behaviour = std::move(behaviour); }
    bool available() const override { return possible; }

    QCoro::Task<ElevatedRunResult> run(QString program, QStringList arguments) override {
        calls.push_back(Call{program, arguments});
        ElevatedRunResult result;
        if (m_behaviour) {
            result = m_behaviour(program, arguments);
        } else {
            result.started = true;
            result.exitCode = 0;
        }
        co_return result;
    }

    // Answers for the test's function.
    static ElevatedRunResult exited(int code) {
        ElevatedRunResult r;
        r.started = true;
        r.exitCode = code;
        return r;
    }
    static ElevatedRunResult refused() {
        ElevatedRunResult r;
        r.cancelled = true;
        return r;
    }

    QList<Call> calls;
    bool possible = true;

private:
    Behaviour m_behaviour;
};
