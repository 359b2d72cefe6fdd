// Values for the number benchmarks, the same in every run.
#ifndef BENCH_VALUES_H
#define BENCH_VALUES_H

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace bench_values {

// 4096 signed values whose digit counts are spread evenly over 1 to 19,
// half of them negative: a mix of short and long numbers.
inline std::vector<int64_t> MixedDecimal() {
    std::mt19937_64 random(20261213);
    std::vector<int64_t> values;
    for (int i = 0; i < 4096; ++i) {
        const int digits = 1 + i % 19;
        int64_t low = 1, high = 9;
        for (int d = 1; d < digits; ++d) {
            low *= 10;
            high = high * 10 + 9;
        }
        if (digits == 1)
            low = 0;
        const auto magnitude = static_cast<int64_t>(
            static_cast<uint64_t>(low) + random() % static_cast<uint64_t>(high - low + 1));
        values.push_back(random() & 1 ? -magnitude : magnitude);
    }
    std::shuffle(values.begin(), values.end(), random);
    return values;
}

// 4096 unsigned values over the whole 64-bit range.
inline std::vector<uint64_t> Whole64() {
    std::mt19937_64 random(1213);
    std::vector<uint64_t> values(4096);
    for (uint64_t &v : values)
        v = random();
    return values;
}

} // namespace bench_values

#endif
