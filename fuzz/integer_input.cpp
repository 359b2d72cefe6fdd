// Integer input under libFuzzer: the input is typed at the scripted console
// as it stands, one line per "\n", and read back with GetSigned64 line by
// line. Each result is checked against a model of the rules that works on
// the digits as a string and on 128-bit integers, not the library's way:
// the value, the error flag, the exact bytes written to the console, the
// input left for the next call and the console mode.
#include "console.h"
#include "console_double.h"
#include "facts.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string kFormat = FORMAT_MESSAGE "\r\n";
const std::string kOverflow = OVERFLOW_MESSAGE "\r\n";
// The characters of a line that are looked at.
const std::size_t kLooked = facts::kIntegerLineCapacity - 1;

struct Outcome {
    int64_t value;
    bool error;
    std::string written;
};

bool Digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The outcome for the characters of a line that are kept. The text ends
// at its first NUL as far as the digits are concerned, like any text.
Outcome Model(const std::string &kept) {
    auto at = [&](std::size_t i) -> unsigned char {
        return i < kept.size() ? static_cast<unsigned char>(kept[i]) : 0;
    };
    std::size_t i = 0;
    while (i < kept.size() && (kept[i] == ' ' || kept[i] == '\t'))
        ++i;
    if (i == kept.size()) // empty, or only blanks and tabs
        return {0, false, ""};
    const bool negative = at(i) == '-';
    if (at(i) == '-' || at(i) == '+')
        ++i;
    if (!Digit(at(i)))
        return {0, true, kFormat};
    std::string digits;
    for (; Digit(at(i)); ++i)
        digits += static_cast<char>(at(i));
    const std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "" : digits.substr(first);
    const std::string limit = negative ? "9223372036854775808" : "9223372036854775807";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
        return {0, true, kOverflow};
    __int128 magnitude = 0;
    for (char d : digits)
        magnitude = magnitude * 10 + (d - '0');
    return {static_cast<int64_t>(negative ? -magnitude : magnitude), false, ""};
}

std::string Shown(const std::string &bytes) {
    std::string out;
    char hex[5];
    for (char byte : bytes) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c >= 32 && c < 127 && c != '\\') {
            out += byte;
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

[[noreturn]] void Fail(const std::string &input, const char *what, const std::string &expected,
                       const std::string &got) {
    std::fprintf(stderr, "%s: %s: expected \"%s\", got \"%s\"\n", input.c_str(), what,
                 Shown(expected).c_str(), Shown(got).c_str());
    std::abort();
}

// One GetSigned64 call that reads `line`, with `rest` typed after it.
void Check(const std::string &line, const std::string &rest, bool atEnd = false) {
    const std::string input = atEnd ? "at end of input" : "typed line \"" + Shown(line) + '"';
    const Outcome expected = Model(line.substr(0, kLooked));
    const Signed64Result got = GetSigned64();
    if (got.value != expected.value)
        Fail(input, "value", std::to_string(expected.value), std::to_string(got.value));
    if (got.errorFlag != expected.error)
        Fail(input, "error flag", expected.error ? "set" : "clear",
             got.errorFlag ? "set" : "clear");
    if (console_double::Output() != expected.written)
        Fail(input, "written", expected.written, console_double::Output());
    if (console_double::Unread() != rest)
        Fail(input, "left for the next call", rest, console_double::Unread());
    if (console_double::Mode() != console_double::kStartingMode)
        Fail(input, "mode", std::to_string(console_double::kStartingMode),
             std::to_string(console_double::Mode()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const std::string typed(reinterpret_cast<const char *>(data), size);
    std::size_t at = 0;
    while (at < typed.size()) {
        const std::size_t end = typed.find('\n', at);
        const std::size_t next = end == std::string::npos ? typed.size() : end + 1;
        const std::string line =
            typed.substr(at, (end == std::string::npos ? typed.size() : end) - at);
        // A fresh record of calls for each line, with the input that is left.
        console_double::Reset();
        console_double::Type(typed.substr(at));
        Check(line, typed.substr(next));
        at = next;
    }
    // Then the input has ended: 0, no error, nothing written.
    console_double::Reset();
    Check("", "", true);
    return 0;
}
