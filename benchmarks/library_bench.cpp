// The library's own work, through a console that discards what is
// written, beside the standard library doing the same: number formatting
// against std::to_chars, the text operations against the C library's
// string functions, and the pseudo-random generator.
//
// Each pair of benchmarks does the same work on the same data; a pair's
// first member is the library, the second its peer. scripts/bench.sh
// runs them interleaved and reports the ratios.
#include "console.h"
#include "discarding_console.h"
#include "values.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(CONSOLE_BYTE_LOOP_TEXTS)
extern "C" uint64_t ByteLoopTextLength(const char *text);
extern "C" void ByteLoopTextCopy(const char *source, char *target);
extern "C" int ByteLoopTextCompare(const char *first, const char *second);
#endif

namespace {

const std::vector<int64_t> decimalValues = bench_values::MixedDecimal();
const std::vector<uint64_t> hexValues = bench_values::Whole64();
constexpr std::size_t valueMask = 4095;

// ---- Number output ------------------------------------------------------

// The peer writes the same bytes: a sign always in front, then the digits.
void ToCharsSigned(int64_t value, char *buffer, DWORD *length) {
    char *p = buffer;
    *p++ = value < 0 ? '-' : '+';
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    p = std::to_chars(p, buffer + 24, magnitude).ptr;
    *length = static_cast<DWORD>(p - buffer);
}

void BM_PutSigned64(benchmark::State &state) {
    for (const int64_t v : decimalValues) {
        char expected[24];
        DWORD length = 0;
        ToCharsSigned(v, expected, &length);
        PutSigned64(v);
        if (discarding_console::LastWrite() != std::string(expected, length)) {
            state.SkipWithError(
                ("PutSigned64 and its peer differ for " + std::to_string(v)).c_str());
            return;
        }
    }
    std::size_t i = 0;
    for (auto _ : state)
        PutSigned64(decimalValues[i++ & valueMask]);
}
BENCHMARK(BM_PutSigned64);

void BM_ToCharsSigned(benchmark::State &state) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    char buffer[24];
    DWORD written = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        DWORD length = 0;
        ToCharsSigned(decimalValues[i++ & valueMask], buffer, &length);
        WriteConsoleA(out, buffer, length, &written, nullptr);
    }
}
BENCHMARK(BM_ToCharsSigned);

// The peer does less than PutHex64: lowercase digits, no leading zeros.
void BM_PutHex64(benchmark::State &state) {
    for (const uint64_t v : hexValues) {
        char expected[17];
        snprintf(expected, sizeof expected, "%016llX", static_cast<unsigned long long>(v));
        PutHex64(v);
        if (discarding_console::LastWrite() != expected) {
            state.SkipWithError(("PutHex64 is wrong for " + std::to_string(v)).c_str());
            return;
        }
    }
    std::size_t i = 0;
    for (auto _ : state)
        PutHex64(hexValues[i++ & valueMask]);
}
BENCHMARK(BM_PutHex64);

void BM_ToCharsHex(benchmark::State &state) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    char buffer[17];
    DWORD written = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        char *end = std::to_chars(buffer, buffer + 16, hexValues[i++ & valueMask], 16).ptr;
        WriteConsoleA(out, buffer, static_cast<DWORD>(end - buffer), &written, nullptr);
    }
}
BENCHMARK(BM_ToCharsHex);

// ---- Texts --------------------------------------------------------------

// A text of `length` bytes (no NUL among them) starting `offset` bytes
// past a 64-byte boundary in a heap buffer of its own, so that where the
// texts lie within 16-byte blocks is the same in every run.
struct Text {
    std::vector<char> buffer;
    char *text;

    Text(std::size_t length, std::size_t offset, char fill = 'x')
        : buffer(64 + offset + length + 1 + 64, '\0'), text(AlignedTo64(buffer.data()) + offset) {
        for (std::size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>(fill + static_cast<char>(i % 7));
    }

    static char *AlignedTo64(char *p) {
        return p + (64 - reinterpret_cast<std::uintptr_t>(p) % 64) % 64;
    }
};

std::size_t Length(const benchmark::State &state) {
    return static_cast<std::size_t>(state.range(0));
}

std::size_t Offset(const benchmark::State &state, int which) {
    return static_cast<std::size_t>(state.range(static_cast<std::size_t>(which)));
}

// Console lines (16 and 80 bytes) and a long text.
const int64_t textSizes[] = {16, 80, 4096};

void TextSizes(benchmark::internal::Benchmark *b) {
    for (const int64_t size : textSizes)
        b->Args({size, 0});
}

// Source and target at the same offset, and the target 3 bytes further.
void CopySizes(benchmark::internal::Benchmark *b) {
    for (const int64_t size : textSizes) {
        b->Args({size, 0, 0});
        b->Args({size, 0, 3});
    }
}

// Two texts at the same offset within a 16-byte block, and at different
// offsets: the second 3 bytes further, and both unaligned (5 and 3).
void CompareSizes(benchmark::internal::Benchmark *b) {
    for (const int64_t size : textSizes) {
        b->Args({size, 0, 0});
        b->Args({size, 0, 3});
        b->Args({size, 5, 3});
    }
}

// Each text benchmark times one function, the library's or a peer's, on
// the same texts, after checking that function's result on them.

template <auto length> void TimeLength(benchmark::State &state) {
    Text t(Length(state), Offset(state, 1));
    if (length(t.text) != Length(state))
        state.SkipWithError("the length is wrong");
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.text);
        benchmark::DoNotOptimize(length(t.text));
    }
}

// copy(source, target), as TextCopy takes them.
template <auto copy> void TimeCopy(benchmark::State &state) {
    Text source(Length(state), Offset(state, 1));
    Text target(Length(state), Offset(state, 2), 'a');
    copy(source.text, target.text);
    if (strcmp(source.text, target.text) != 0)
        state.SkipWithError("the copy is wrong");
    for (auto _ : state) {
        benchmark::DoNotOptimize(source.text);
        copy(source.text, target.text);
        benchmark::ClobberMemory();
    }
}

// Two equal texts in separate buffers: every byte is compared.
template <auto compare> void TimeCompare(benchmark::State &state) {
    Text first(Length(state), Offset(state, 1));
    Text second(Length(state), Offset(state, 2));
    if (compare(first.text, second.text) != 0)
        state.SkipWithError("the comparison is wrong");
    for (auto _ : state) {
        benchmark::DoNotOptimize(first.text);
        benchmark::DoNotOptimize(compare(first.text, second.text));
    }
}

void StrcpyInTextCopyOrder(const char *source, char *target) {
    strcpy(target, source);
}

void BM_TextLength(benchmark::State &state) {
    TimeLength<TextLength>(state);
}
BENCHMARK(BM_TextLength)->Apply(TextSizes);

void BM_strlen(benchmark::State &state) {
    TimeLength<strlen>(state);
}
BENCHMARK(BM_strlen)->Apply(TextSizes);

void BM_TextCopy(benchmark::State &state) {
    TimeCopy<TextCopy>(state);
}
BENCHMARK(BM_TextCopy)->Apply(CopySizes);

void BM_strcpy(benchmark::State &state) {
    TimeCopy<StrcpyInTextCopyOrder>(state);
}
BENCHMARK(BM_strcpy)->Apply(CopySizes);

// Copying with the length known: what a copy costs at the least.
void BM_memcpy(benchmark::State &state) {
    Text source(Length(state), Offset(state, 1));
    Text target(Length(state), Offset(state, 2), 'a');
    std::size_t count = Length(state) + 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(source.text);
        benchmark::DoNotOptimize(count);
        memcpy(target.text, source.text, count);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_memcpy)->Apply(CopySizes);

void BM_TextCompare(benchmark::State &state) {
    TimeCompare<TextCompare>(state);
}
BENCHMARK(BM_TextCompare)->Apply(CompareSizes);

void BM_strcmp(benchmark::State &state) {
    TimeCompare<strcmp>(state);
}
BENCHMARK(BM_strcmp)->Apply(CompareSizes);

#if defined(CONSOLE_BYTE_LOOP_TEXTS)
// The byte loops of library/src/text.cpp under names of their own
// (benchmarks/CMakeLists.txt), beside the library's block code.
void BM_ByteLoopTextLength(benchmark::State &state) {
    TimeLength<ByteLoopTextLength>(state);
}
BENCHMARK(BM_ByteLoopTextLength)->Apply(TextSizes);

void BM_ByteLoopTextCopy(benchmark::State &state) {
    TimeCopy<ByteLoopTextCopy>(state);
}
BENCHMARK(BM_ByteLoopTextCopy)->Apply(CopySizes);

void BM_ByteLoopTextCompare(benchmark::State &state) {
    TimeCompare<ByteLoopTextCompare>(state);
}
BENCHMARK(BM_ByteLoopTextCompare)->Apply(CompareSizes);
#endif

// ---- Pseudo-random numbers ----------------------------------------------

void BM_NextRandom(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(NextRandom());
}
BENCHMARK(BM_NextRandom);

// The same generator as a plain function that is not inlined: what one
// step costs through a call, the peer of NextRandom.
uint64_t plainState = 1;

__attribute__((noinline)) uint64_t PlainRandomStep() {
    plainState = plainState * 214013u + 2531011u;
    return plainState >> 8 | plainState << 56;
}

void BM_PlainRandomStep(benchmark::State &state) {
    // The generator's state is its last result rotated back.
    const uint64_t last = NextRandom();
    plainState = last << 8 | last >> 56;
    for (int i = 0; i < 1000; ++i) {
        if (PlainRandomStep() != NextRandom()) {
            state.SkipWithError("NextRandom is not the plain step's generator");
            return;
        }
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainRandomStep());
}
BENCHMARK(BM_PlainRandomStep);

} // namespace

BENCHMARK_MAIN();
