// The compiler's own spellings that the library uses, all in this one
// file: attributes, built-in functions and pragmas. MSVC's compiler takes
// the first branch, and so does clang-cl where it does not pose as GCC
// (no __GNUC__); GCC and Clang take the second; any other compiler gets
// plain C++ that does the same, more slowly where a built-in would have
// helped.
#ifndef CONSOLE_COMPILER_H
#define CONSOLE_COMPILER_H

// CONSOLE_ASAN: defined when AddressSanitizer instruments this code.
#if defined(__SANITIZE_ADDRESS__)
#define CONSOLE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CONSOLE_ASAN 1
#endif
#endif

#if defined(_MSC_VER) && !defined(__GNUC__)

#include <intrin.h>

// COFF has no visibility: nothing to hide.
#define CONSOLE_HIDDEN_BEGIN
#define CONSOLE_HIDDEN_END

// Only a build with /fsanitize=address knows the attribute.
#if defined(CONSOLE_ASAN)
#define CONSOLE_UNCHECKED_BY_ASAN __declspec(no_sanitize_address)
#else
#define CONSOLE_UNCHECKED_BY_ASAN
#endif

// MSVC has no pragma that asks for unrolling; the optimiser decides.
#define CONSOLE_UNROLL_4

namespace console_detail {

inline unsigned LowestSetBit(unsigned mask) {
    unsigned long place;
    _BitScanForward(&place, mask);
    return static_cast<unsigned>(place);
}

} // namespace console_detail

#elif defined(__GNUC__) || defined(__clang__)

// Around declarations that are nothing of the interface: where the object
// format knows visibility (ELF), a shared object built with the archive
// exports none of them.
#if defined(__ELF__)
#define CONSOLE_HIDDEN_BEGIN _Pragma("GCC visibility push(hidden)")
#define CONSOLE_HIDDEN_END _Pragma("GCC visibility pop")
#else
#define CONSOLE_HIDDEN_BEGIN
#define CONSOLE_HIDDEN_END
#endif

// Marks a function whose reads AddressSanitizer does not check.
#define CONSOLE_UNCHECKED_BY_ASAN __attribute__((no_sanitize("address")))

// Asks for the loop that follows to be unrolled four times.
#define CONSOLE_UNROLL_4 _Pragma("GCC unroll 4")

namespace console_detail {

// The place of the lowest set bit of `mask`, which is not 0.
inline unsigned LowestSetBit(unsigned mask) {
    return static_cast<unsigned>(__builtin_ctz(mask));
}

} // namespace console_detail

#else

#define CONSOLE_HIDDEN_BEGIN
#define CONSOLE_HIDDEN_END
#define CONSOLE_UNCHECKED_BY_ASAN
#define CONSOLE_UNROLL_4

namespace console_detail {

inline unsigned LowestSetBit(unsigned mask) {
    unsigned place = 0;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++place;
    }
    return place;
}

} // namespace console_detail

#endif

#endif
