// The report of a broken rule: one line on standard error, in a learner's
// words, then the end of the process with CONSOLE_CHECK_FAILED_STATUS.
// It runs on a stack the entry has aligned, with the direction flag clear,
// and calls nothing but the kernel services.
#include "checked.h"

#include "console.h"
#include "console_kernel.h"
#include "internal.h"

namespace {

// The last part of each name is pasted on by CONSOLE_OPERATION; the report itself tests only
// kind_BUFFER.
enum Addresses { kind_NONE, kind_FIRST, kind_BOTH, kind_BUFFER, kind_RESULT };

struct Operation {
    const void *entry;
    const char *name;
    Addresses addresses;
    const char *first;
    const char *passFirst;
    const char *second;
    const char *passSecond;
};

// The initializers are matched to the fields of Operation by position, so the two orders must
// change together; #name makes the text shown from the same token whose address is taken.
#define CONSOLE_OPERATION(name, addresses, first, passFirst, second, passSecond)                   \
    {reinterpret_cast<const void *>(&name),                                                        \
     #name,                                                                                        \
     kind_##addresses,                                                                             \
     first,                                                                                        \
     passFirst,                                                                                    \
     second,                                                                                       \
     passSecond},
const Operation operations[] = {CONSOLE_CHECKED_OPERATIONS(CONSOLE_OPERATION)};
#undef CONSOLE_OPERATION

// The line, built up in place: long enough for the longest message.
struct Line {
    char bytes[320];
    DWORD length = 0;

    void Add(const char *text) {
        while (*text != '\0' && length < sizeof bytes)
            bytes[length++] = *text++;
    }
    void AddDecimal(uint64_t value) {
        char digits[20];
        int count = 0;
        // Runs once even for 0, which gives "0"; the digits are stored lowest first and copied out
        // in reverse.
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0 && length < sizeof bytes)
            bytes[length++] = digits[--count];
    }
    void AddHex64(uint64_t value) {
        // Starts at the top four bits, so leading zeros are kept: 16 digits when there is room.
        for (int shift = 60; shift >= 0 && length < sizeof bytes; shift -= 4)
            bytes[length++] = "0123456789ABCDEF"[(value >> shift) & 15];
    }
};

} // namespace

// What value holds depends on the rule: RSP for the stack rule, the capacity for a buffer address
// of 0. The texts first and second say where the two arguments are passed.
extern "C" void console_check_report(const void *entry, uint64_t rule, uint64_t value,
                                     const char *first, const char *second) {
    // op points at a table entry from the start, so it is never null, even when no entry matches.
    const Operation *op = &operations[0];
    for (const Operation &candidate : operations)
        if (candidate.entry == entry)
            op = &candidate;

    Line line;
    line.Add(op->name);
    line.Add(": ");
    if (rule == CONSOLE_RULE_STACK) {
        // The low four bits are the remainder by 16: an RSP ending in hexadecimal 8 gives 8, and
        // subtracting 8 more makes it end in 0.
        const uint64_t off = value & 15;
        line.Add("the stack is ");
        line.AddDecimal(off);
        line.Add(off == 1 ? " byte" : " bytes");
        line.Add(" off a multiple of 16 at the call (RSP = ");
        line.AddHex64(value);
        line.Add("); subtract ");
        line.AddDecimal(off);
        line.Add(" more before the call");
    } else if (rule == CONSOLE_RULE_DIRECTION) {
        line.Add("the direction flag is set at the call; clear it with cld before the call");
    } else if (rule == CONSOLE_RULE_FIRST_NULL) {
        line.Add(op->first);
        line.Add(" in ");
        line.Add(first);
        line.Add(" is 0; pass ");
        line.Add(op->passFirst);
    } else {
        // Any rule not tested above ends up here and is reported as a second argument of 0.
        line.Add(op->second);
        line.Add(" in ");
        line.Add(second);
        line.Add(" is 0");
        if (op->addresses == kind_BUFFER) {
            line.Add(" with a capacity of ");
            line.AddDecimal(value);
            line.Add(" bytes in ");
            line.Add(first);
        }
        line.Add("; pass ");
        line.Add(op->passSecond);
    }
    line.Add(console_detail::lineBreak);

    DWORD written = 0;
    WriteConsoleA(GetStdHandle(STD_ERROR_HANDLE), line.bytes, line.length, &written, nullptr);
    ExitProcess(CONSOLE_CHECK_FAILED_STATUS);
    // Control must not go back to the caller from here: the loop holds it should ExitProcess
    // return.
    for (;;) {
    }
}
