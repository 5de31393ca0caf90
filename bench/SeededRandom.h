// The seeded random numbers of the generated books: SplitMix64, fixed
// arithmetic, so the same seed makes the same books on every system and
// standard library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class SeededRandom {
  public:
    explicit SeededRandom(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % std::uint64_t(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    template <typename T, std::size_t N> const T& pick(const std::array<T, N>& items) { return items[below(int(N))]; }

  private:
    std::uint64_t m_state;
};
