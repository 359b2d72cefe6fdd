// Line input under libFuzzer: GetLine with any capacity against any series
// of console reads, played exactly by the scripted console: any count up
// to the number asked for, any bytes, reads that fail, and the end of the
// input once the series runs out. The input is laid out as
//
//   capacity   2 bytes, little-endian, taken modulo 2049 (0 included)
//   setup      1 byte: bits 0-2 and 3 (as 0x1F0) give the starting mode,
//              bit 4 makes the reading of the mode fail
//   reads      up to 64 of: flags (bit 0: the read fails; bit 1: its bytes
//              are one byte repeated), a 2-byte little-endian length (at
//              most the capacity + 1 is used), then the bytes (or the one
//              byte to repeat); cut short where the input ends
//
// The buffer is a heap block of exactly the capacity, so AddressSanitizer
// sees any access outside it. What GetLine gives is checked against what
// the console's reads handed over, as properties that any right result
// has: the text is the start of the first read up to the line break that
// ends it (an LF, or a CR LF), or all of a read that did not fill the
// buffer, or the buffer's capacity less one when it was filled; only then,
// and only in line input (or when the mode cannot be read), are more
// reads made, one character each with the mode at 0, and the last of them
// is the first that gave an LF, nothing, or failed. The
// bytes past the text, the mode afterwards and the absence of writes are
// checked too.
#include "console.h"
#include "console_double.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using console_double::Service;

namespace {

const std::size_t kMaxReads = 64;
const char kFill = '\xA5';

struct Read {
    std::string bytes;
    bool ok;
};

struct Input {
    uint64_t capacity = 0;
    DWORD mode = console_double::kStartingMode;
    bool failGetMode = false;
    std::vector<Read> reads;
};

Input Parse(const uint8_t *data, std::size_t size) {
    Input in;
    std::size_t at = 0;
    auto take = [&]() -> unsigned { return at < size ? data[at++] : 0u; };
    const unsigned low = take();
    in.capacity = (low | take() << 8) % 2049;
    const unsigned setup = take();
    in.mode = (setup & 7u) | ((setup & 8u) ? 0x1F0u : 0u);
    in.failGetMode = (setup & 16u) != 0;
    while (at < size && in.reads.size() < kMaxReads) {
        const unsigned flags = take();
        const unsigned lengthLow = take();
        // A read longer than the count asked for is cut to it by the
        // scripted console, so one byte more than the capacity is enough.
        const std::size_t asked = lengthLow | take() << 8;
        const std::size_t length = asked < in.capacity + 1 ? asked : in.capacity + 1;
        Read read{"", (flags & 1u) == 0};
        if (flags & 2u) {
            read.bytes.assign(length, static_cast<char>(take()));
        } else {
            const std::size_t n = length < size - at ? length : size - at;
            read.bytes.assign(reinterpret_cast<const char *>(data + at), n);
            at += n;
        }
        in.reads.push_back(read);
    }
    return in;
}

[[noreturn]] void Fail(const Input &in, const char *what, uint64_t expected, uint64_t got) {
    std::fprintf(stderr,
                 "capacity %llu, %zu reads, first of %zu bytes, mode %#x%s: %s: expected %llu, "
                 "got %llu\n",
                 static_cast<unsigned long long>(in.capacity), in.reads.size(),
                 in.reads.empty() ? std::size_t{0} : in.reads[0].bytes.size(),
                 static_cast<unsigned>(in.mode), in.failGetMode ? " (unreadable)" : "", what,
                 static_cast<unsigned long long>(expected), static_cast<unsigned long long>(got));
    std::abort();
}

void Expect(const Input &in, const char *what, uint64_t expected, uint64_t got) {
    if (expected != got)
        Fail(in, what, expected, got);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const Input in = Parse(data, size);
    console_double::Reset();
    console_double::SetMode(in.mode);
    console_double::FailGetConsoleMode(in.failGetMode);
    for (const Read &read : in.reads)
        console_double::ScriptRead(read.bytes, read.ok);

    std::unique_ptr<char[]> buffer(new char[in.capacity]);
    for (uint64_t i = 0; i < in.capacity; ++i)
        buffer[i] = kFill;
    const uint64_t result = GetLine(in.capacity, buffer.get());

    if (in.capacity == 0) {
        Expect(in, "result with no room", 0, result);
        Expect(in, "console calls with no room", 0, console_double::Calls().size());
        return 0;
    }
    // What the first read handed over, as the scripted console recorded it.
    const auto reads = console_double::CallsOf(Service::ReadConsoleA);
    Expect(in, "console reads", 1, reads.size() >= 1);
    Expect(in, "characters asked by the first read", in.capacity, reads[0].count);
    const std::string &handed = reads[0].bytes;

    Expect(in, "result below the capacity", 1, result < in.capacity);
    Expect(in, "result within what was read", 1, result <= handed.size());
    Expect(in, "NUL where the result says", 0, static_cast<unsigned char>(buffer[result]));
    for (uint64_t i = 0; i < result; ++i)
        Expect(in, "kept byte", static_cast<unsigned char>(handed[i]),
               static_cast<unsigned char>(buffer[i]));
    // Past the NUL only what the first read put there, and nothing past it.
    for (uint64_t i = result + 1; i < in.capacity; ++i)
        Expect(in, "byte past the text",
               static_cast<unsigned char>(i < handed.size() ? handed[i] : kFill),
               static_cast<unsigned char>(buffer[i]));

    const std::string kept = handed.substr(0, result);
    const std::string after = handed.substr(result);
    const bool full = handed.find('\n') == std::string::npos && handed.size() == in.capacity;
    if (handed.find('\n') != std::string::npos) {
        // The line break that ends the line follows the text, and is not
        // part of it: a CR just before the LF belongs to the line break.
        Expect(in, "no LF in the text", std::string::npos, kept.find('\n'));
        const bool lf = after.compare(0, 1, "\n") == 0;
        Expect(in, "a line break after the text", 1, lf || after.compare(0, 2, "\r\n") == 0);
        Expect(in, "the CR of a CR LF kept", 0, lf && !kept.empty() && kept.back() == '\r');
    } else if (!full) {
        Expect(in, "all of a read that did not fill the buffer", handed.size(), result);
    } else {
        Expect(in, "all the buffer holds before its NUL", in.capacity - 1, result);
    }

    // Only a full buffer with no LF makes more reads, in line input (with
    // line input off there is no typed line to discard) or when the mode
    // cannot be read: one character each, with every mode flag off where
    // the mode could be read, until the first that gives an LF, nothing,
    // or fails (the scripted reads after the series has run out give
    // nothing: the end of input).
    const bool discards = full && (in.failGetMode || (in.mode & ENABLE_LINE_INPUT) != 0);
    if (!discards)
        Expect(in, "reads when nothing is discarded", 1, reads.size());
    const DWORD discardMode = in.failGetMode ? in.mode : 0;
    for (std::size_t i = 1; i < reads.size(); ++i) {
        Expect(in, "characters asked while discarding", 1, reads[i].count);
        Expect(in, "mode while discarding", discardMode, reads[i].mode);
        const bool ends = i >= in.reads.size() || !in.reads[i].ok || reads[i].bytes.empty() ||
                          reads[i].bytes == "\n";
        Expect(in, "the discarding stops at the first LF, empty or failing read",
               i + 1 == reads.size(), ends);
    }
    if (discards)
        Expect(in, "discarding reads", 1, reads.size() >= 2);

    const auto modes = console_double::CallsOf(Service::SetConsoleMode);
    Expect(in, "mode changes", discards && !in.failGetMode ? 2 : 0, modes.size());
    if (modes.size() == 2) {
        Expect(in, "mode while discarding", 0, modes[0].mode);
        Expect(in, "mode put back", in.mode, modes[1].mode);
    }
    Expect(in, "mode afterwards", in.mode, console_double::Mode());
    Expect(in, "writes", 0, console_double::Writes().size());
    return 0;
}
