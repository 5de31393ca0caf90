// Random bytes from a script, then from a repeating tail; installs itself while
// alive. Lets tests reach the rejection branches of uniform draws.
#pragma once

#include "platform/SecureRandom.h"

#include <deque>
#include <vector>

class ScriptedRandom final : public SecureRandom {
public:
    explicit ScriptedRandom(std::vector<std::uint8_t> script = {}, std::uint8_t tail = 0)
        : m_script(script.begin(), script.end()), m_tail(tail) {
        SecureRandom::install(this);
    }
    ~ScriptedRandom() override { SecureRandom::install(nullptr); }
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    void fill(std::uint8_t* out, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            if (m_script.empty()) {
                out[i] = m_tail;
            } else {
                out[i] = m_script.front();
                m_script.pop_front();
            }
            ++m_drawn;
        }
    }
    std::size_t drawn() const { return m_drawn; }

private:
    std::deque<std::uint8_t> m_script;
    std::uint8_t m_tail;
    std::size_t m_drawn = 0;
};
