// An extra action a host offers the narrow invoice editor, built afresh on
// every reading.
#pragma once

#include <QString>
#include <functional>

struct PhoneFactorAction {
    char32_t icon = 0;
    QString label;
    std::function<void()> onTap;
};
