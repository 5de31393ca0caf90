// A registry query that answers a set text, or fails as a command that could
// not be run (the default). Records the queries. Installs itself while alive.
#pragma once

#include "platform/RegistryQuery.h"

#include <QStringList>

class FakeRegistryQuery final : public RegistryQuery {
public:
    explicit FakeRegistryQuery(std::optional<QString> answer = std::nullopt) : answer(std::move(answer)) {
        RegistryQuery::install(this);
    }
    ~FakeRegistryQuery() override { RegistryQuery::install(nullptr); }
    FakeRegistryQuery(const FakeRegistryQuery&) = delete;
    FakeRegistryQuery& operator=(const FakeRegistryQuery&) = delete;

    std::optional<QString> query(const QString& key, const QString& value) override {
        queries << key + QStringLiteral(" /v ") + value;
        return answer;
    }

    std::optional<QString> answer;
    QStringList queries;
};
