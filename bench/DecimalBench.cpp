// Throughput of the arithmetic behind every total: exact sums of many amounts
// and the display form of many numbers. Writes one figure per line.
#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "platform/Allocator.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    const char* out = argc > 1 ? argv[1] : "bench-results.txt";
    std::mt19937_64 gen(42);
    std::uniform_int_distribution<long long> cents(0, 100'000'000'00LL);
    std::vector<double> amounts(200'000);
    for (double& a : amounts) a = static_cast<double>(cents(gen)) / 100.0;

    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    double total = DecimalMath::decTotal(amounts);
    auto t1 = clock::now();
    std::size_t chars = 0;
    for (double a : amounts) chars += static_cast<std::size_t>(AmountText::formatNumber(a).size());
    auto t2 = clock::now();

    auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::ofstream file(out, std::ios::app);
    file << "decTotal of " << amounts.size() << " amounts: " << ms(t1 - t0) << " ms (sum " << total << ")\n";
    file << "formatNumber of " << amounts.size() << " amounts: " << ms(t2 - t1) << " ms (" << chars << " chars)\n";
    std::printf("decTotal %.1f ms, formatNumber %.1f ms for %zu amounts\n", ms(t1 - t0), ms(t2 - t1), amounts.size());
    return 0;
}
