// mm_pwhashbench: times the account password hash at the production cost,
// the figure to tune it by on the panel (one check should take about 0.1 s).
//
//   mm_pwhashbench [--runs N] [--help]
//
// Prints milliseconds per hash and per check (median, mean and best) and
// the cost parameters the hash carries.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "accounts/passwordhash.h"

namespace {

const char* const kUsage = "usage: mm_pwhashbench [--runs N] [--help]\n"
                           "  --runs N  hashes and checks to time (default 10)\n"
                           "  --help    print this and exit\n";

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
    std::printf("%-6s median %8.1f ms  mean %8.1f ms  best %8.1f ms\n", what, ms[ms.size() / 2], mean, ms.front());
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        std::fputs(kUsage, stderr);
        return 2;
    }
    using clock = std::chrono::steady_clock;
    std::vector<double> hashMs, verifyMs;
    QString stored;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = clock::now();
        stored = PasswordHash::hash(QStringLiteral("73690542"));
        const auto t1 = clock::now();
        if (stored.isEmpty() || !PasswordHash::verify(stored, QStringLiteral("73690542"))) {
            std::fputs("hash or check failed\n", stderr);
            return 1;
        }
        const auto t2 = clock::now();
        hashMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        verifyMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    std::printf("cost: %s\n", qPrintable(stored.section(QLatin1Char('$'), 3, 3)));
    report("hash", hashMs);
    report("check", verifyMs);
    return 0;
}
