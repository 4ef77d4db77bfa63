#pragma once
// A made-up zone table of the shipped list's shape, for searching: 714
// records latitude ascending, 72 south of the equator, 698 of 8 km and the
// others (5, 6, 7, 9 and 20 km) between 76°E-94°E and 37°N-48°N, six centres
// twice and one four times, the known rows in their places. Not real zones:
// tests and benchmarks only.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "map/GSFlyLimitManager.h"

namespace flylimit::testing {

inline constexpr int kTestTableSize = 714;

inline std::vector<FlyLimitPoint> testTable714() {
    // A fixed LCG, so the table is the same on every library.
    std::uint64_t state = 0x5eedf1a7u;
    auto uniform = [&](double lo, double hi) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double u = static_cast<double>(state >> 11) / 9007199254740992.0;
        return std::round((lo + (hi - lo) * u) * 1e6) / 1e6;
    };
    std::vector<FlyLimitPoint> t = {
        {-68.295556, -54.843333, 8000}, {-69.312778, -51.608889, 8000}, {170.2, -45.92429, 8000},
        {30.800492, 36.89867, 8000},    {-76.205764, 36.89867, 8000},   {77.43, 37.88, 5000},
        {86.18, 41.72, 9000},           {87.58, 43.85, 20000},          {-176.198889, 12.5, 8000},
        {179.1965681, 52.25, 8000},
    };
    const double others[] = {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 7000, 7000, 7000, 6000, 6000};
    for (double r : others) t.push_back({uniform(76.5, 93.5), uniform(37.5, 47.5), r});
    for (int i = 0; i < 69; ++i) t.push_back({uniform(-175.0, 178.0), uniform(-45.0, -0.5), 8000});
    const std::size_t firstNorth = t.size();
    for (int i = 0; i < 611; ++i) t.push_back({uniform(-175.0, 178.0), uniform(0.5, 67.0), 8000});
    // Seven centres repeated: six twice, one four times.
    for (int d = 0; d < 7; ++d)
        for (int k = 0; k < (d == 6 ? 3 : 1); ++k) t.push_back(t[firstNorth + 40 * d]);
    t.push_back({24.8591049, 67.695583, 8000});
    t.push_back({18.907714, 69.679714, 8000});
    std::stable_sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.latitude < b.latitude; });
    return t;
}

// The table as the resource's text.
inline std::string tableText(const std::vector<FlyLimitPoint>& table) {
    std::string s = "[\n";
    char line[96];
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::snprintf(line, sizeof line, "  [%.17g, %.17g, %.17g]%s\n", table[i].longitude, table[i].latitude,
                      table[i].radius, i + 1 < table.size() ? "," : "");
        s += line;
    }
    return s + "]\n";
}

}  // namespace flylimit::testing
