// Number output through the POSIX stand-in with standard output on
// /dev/null, beside a bare write(2) of the same bytes: what the library
// adds to the system call that it cannot avoid.
#include "console.h"

#include "values.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Standard output goes to /dev/null while a benchmark runs and comes back
// before its figures are reported.
class StdoutToDevNull {
  public:
    StdoutToDevNull() {
        // Text that stdio still holds must leave before the switch; flushed later, it would vanish
        // into /dev/null.
        std::fflush(stdout);
        saved_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        // Descriptor 1 now keeps the null device open by itself, so the descriptor from open can
        // be closed.
        dup2(null, 1);
        close(null);
    }
    ~StdoutToDevNull() {
        dup2(saved_, 1);
        close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    StdoutToDevNull(const StdoutToDevNull &) = delete;
    StdoutToDevNull &operator=(const StdoutToDevNull &) = delete;

  private:
    int saved_;
};

// Both value lists hold 4096 entries, so the mask wraps the index without a division: 4095 stays
// 4095, 4096 becomes 0.
constexpr std::size_t valueMask = 4095;

std::vector<std::string> Formatted(const char *format, bool hex) {
    std::vector<std::string> texts;
    // The longest decimal text is a sign, 19 digits and the NUL, 21 bytes; a hexadecimal one takes
    // 17.
    char buffer[32];
    if (hex) {
        for (const uint64_t v : bench_values::Whole64()) {
            std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned long long>(v));
            texts.push_back(buffer);
        }
    } else {
        for (const int64_t v : bench_values::MixedDecimal()) {
            std::snprintf(buffer, sizeof buffer, format, static_cast<long long>(v));
            texts.push_back(buffer);
        }
    }
    return texts;
}

const std::vector<int64_t> decimalValues = bench_values::MixedDecimal();
const std::vector<uint64_t> hexValues = bench_values::Whole64();
// The generators use fixed seeds, so entry i here is the text of decimalValues[i], and both
// benchmarks of a pair send the same bytes in the same order. Formatting happens before main,
// outside the timed loops.
const std::vector<std::string> decimalTexts = Formatted("%+lld", false);
const std::vector<std::string> hexTexts = Formatted("%016llX", true);

void BM_PutSigned64_DevNull(benchmark::State &state) {
    StdoutToDevNull quiet;
    std::size_t i = 0;
    for (auto _ : state)
        PutSigned64(decimalValues[i++ & valueMask]);
}
BENCHMARK(BM_PutSigned64_DevNull);

void BM_WriteDecimal_DevNull(benchmark::State &state) {
    StdoutToDevNull quiet;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string &text = decimalTexts[i++ & valueMask];
        // Using the result keeps the call's return value from being discarded, with no check that
        // adds work to the loop.
        benchmark::DoNotOptimize(write(1, text.data(), text.size()));
    }
}
BENCHMARK(BM_WriteDecimal_DevNull);

void BM_PutHex64_DevNull(benchmark::State &state) {
    StdoutToDevNull quiet;
    std::size_t i = 0;
    for (auto _ : state)
        PutHex64(hexValues[i++ & valueMask]);
}
BENCHMARK(BM_PutHex64_DevNull);

void BM_WriteHex_DevNull(benchmark::State &state) {
    StdoutToDevNull quiet;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string &text = hexTexts[i++ & valueMask];
        benchmark::DoNotOptimize(write(1, text.data(), text.size()));
    }
}
BENCHMARK(BM_WriteHex_DevNull);

} // namespace

BENCHMARK_MAIN();
