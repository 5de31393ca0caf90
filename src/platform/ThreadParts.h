// Splitting CPU work over a few threads: how many to use, running the parts
// side by side, and cutting a long list into ranges for them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <type_traits>
#include <vector>

// How many threads to split CPU work over: the machine's cores, 1 to `most`.
inline std::size_t partsFor(std::size_t most) {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, most);
}

// One thread below `least` items, where starting threads costs more than it
// saves; else as partsFor(most).
inline std::size_t partsForCount(std::size_t count, std::size_t least, std::size_t most = 4) {
    return count >= least ? partsFor(most) : 1;
}

// Runs part(0) … part(parts − 1) at once, part(0) on the calling thread, and
// waits for all; then the first failure, if any, passes on.
template <typename F>
void runInParts(std::size_t parts, const F& part) {
    std::vector<std::exception_ptr> failures(parts);
    const auto run = [&](std::size_t p) {
        try {
            part(p);
        } catch (...) {
            failures[p] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t p = 1; p < parts; ++p) helpers.emplace_back(run, p);
    if (parts > 0) run(0);
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

// Cuts the items [0, count) into `parts` ranges one after another, of about
// equal length, and runs range(from, to) for each as runInParts does. A
// range that keeps something of its own per part takes range(part, from, to).
template <typename F>
void splitOverThreads(std::size_t count, std::size_t parts, const F& range) {
    runInParts(parts, [&](std::size_t p) {
        const std::size_t from = count * p / parts, to = count * (p + 1) / parts;
        if constexpr (std::is_invocable_v<const F&, std::size_t, std::size_t, std::size_t>)
            range(p, from, to);
        else
            range(from, to);
    });
}
