// The checks at each call of the checked library, made from the one list
// of the operations, and what the entries do after the procedure: the
// registers that carry no result written with the pattern, and the trace.
#include "checked.h"

#include "console.h"
#include "console_checked.h"
#include "console_kernel.h"
#include "convention.h"
#include "host.h"
#include "line.h"
#include "operations.h"
#include "procedures.h"

extern "C" {
#define CONSOLE_UNCHECKED(name, result, first, second, console) void console_unchecked_##name();
CONSOLE_OPERATIONS(CONSOLE_UNCHECKED)
#undef CONSOLE_UNCHECKED
}

namespace console_checked {

const uint64_t pattern = CONSOLE_CHECKED_PATTERN;

namespace {

#define CONSOLE_PROCEDURE(name, result, first, second, console)                                    \
    {reinterpret_cast<const void *>(&name),                                                        \
     reinterpret_cast<const void *>(&console_unchecked_##name),                                    \
     #name,                                                                                        \
     kind_##result,                                                                                \
     kind_##first,                                                                                 \
     kind_##second,                                                                                \
     console_##console},
const Procedure operations[] = {CONSOLE_OPERATIONS(CONSOLE_PROCEDURE)};
#undef CONSOLE_PROCEDURE

const Procedure exitProcedure = {reinterpret_cast<const void *>(&console_checked_ExitProcess),
                                 nullptr,
                                 "ExitProcess",
                                 kind_VOID,
                                 kind_STATUS,
                                 kind_NONE,
                                 console_NONE};
const Procedure dumpRegisters = {reinterpret_cast<const void *>(&console_checked_DumpRegisters),
                                 nullptr,
                                 "DumpRegisters",
                                 kind_VOID,
                                 kind_NONE,
                                 kind_NONE,
                                 console_NONE};
const Procedure dumpMemory = {reinterpret_cast<const void *>(&console_checked_DumpMemory),
                              nullptr,
                              "DumpMemory",
                              kind_VOID,
                              kind_ADDRESS,
                              kind_COUNT,
                              console_NONE};

const Procedure &Find(const void *entry) {
    for (const Procedure &candidate : operations)
        if (candidate.entry == entry)
            return candidate;
    if (entry == dumpRegisters.entry)
        return dumpRegisters;
    if (entry == dumpMemory.entry)
        return dumpMemory;
    return exitProcedure;
}

// Whether the bytes right before `returnAddress` are a call instruction:
// E8 and a 32-bit displacement, or FF /2 (a call through a register or
// memory, with or without a REX prefix), in memory the program may run.
bool FollowsCall(uint64_t returnAddress) {
    const unsigned look = 8;
    if (returnAddress < look)
        return false;
    const Extent extent = Accessible(returnAddress - look, look, canRead | canRun);
    if (!extent.known)
        return true;
    if (extent.bytes < look)
        return false;
    const unsigned char *end = reinterpret_cast<const unsigned char *>(returnAddress);
    if (end[-5] == 0xE8)
        return true;
    for (unsigned length = 2; length <= 7; ++length) {
        const unsigned char *at = end - length;
        if (*at >= 0x40 && *at <= 0x4F)
            ++at; // REX
        if (at[0] != 0xFF || ((at[1] >> 3) & 7) != 2)
            continue;
        const unsigned mod = at[1] >> 6, rm = at[1] & 7;
        unsigned size = 2;
        if (mod != 3 && rm == 4) {
            ++size; // SIB
            if (mod == 0 && (at[2] & 7) == 5)
                size += 4;
        }
        if (mod == 0 && rm == 5)
            size += 4; // RIP-relative
        else if (mod == 1)
            size += 1;
        else if (mod == 2)
            size += 4;
        if (at + size == end)
            return true;
    }
    return false;
}

// The registers of the first two arguments in the program's convention,
// and in the other one.
struct Registers {
    const char *first, *second;
};
const Registers systemV = {"RDI", "RSI"}, microsoft = {"RCX", "RDX"};

const Registers &Own() {
    return console_checked_convention.microsoft ? microsoft : systemV;
}
const Registers &Other() {
    return console_checked_convention.microsoft ? systemV : microsoft;
}

uint64_t Argument(const CallFrame &frame, int which) {
    if (console_checked_convention.microsoft)
        return which == 0 ? frame.rcx : frame.rdx;
    return which == 0 ? frame.rdi : frame.rsi;
}
uint64_t OtherArgument(const CallFrame &frame, int which) {
    if (console_checked_convention.microsoft)
        return which == 0 ? frame.rdi : frame.rsi;
    return which == 0 ? frame.rcx : frame.rdx;
}

// The start of a report: the procedure's name.
Line &Start(Line &line, const Procedure &procedure) {
    line.Add(procedure.name);
    line.Add(": ");
    return line;
}

[[noreturn]] void Stop(Line &line, const CallFrame &frame,
                       uint32_t status = CONSOLE_CHECK_FAILED_STATUS) {
    line.Add("; called from ");
    line.AddPlace(frame.returnAddress);
    line.Write();
    End(status);
}

// What an address argument of each kind is, in a report.
const char *WhatItIs(const Procedure &procedure, Kind kind, int which) {
    switch (kind) {
    case kind_TEXT:
        if (procedure.second == kind_TEXT)
            return which == 0 ? "the first text's address" : "the second text's address";
        return "the text's address";
    case kind_SOURCE:
        return "the source text's address";
    case kind_TARGET:
        return "the target's address";
    case kind_BUFFER:
        return "the buffer's address";
    case kind_RESULT:
        return "the result's address";
    default:
        return "the address";
    }
}

const char *WhatToPass(Kind kind) {
    switch (kind) {
    case kind_TARGET:
        return "the address of room for the text and its NUL";
    case kind_BUFFER:
        return "the address of a buffer of that many bytes, or a capacity of 0";
    case kind_RESULT:
        return "the address of 16 bytes for the value and the error flag";
    default:
        return "the address of a NUL-terminated text";
    }
}

// Whether `value` is an address that could be read: not in the first
// 64 KiB, canonical, and (where the platform tells) readable.
bool CannotBeAddress(uint64_t value) {
    return value < 0x10000 || (value >> 47 != 0 && value >> 47 != 0x1FFFF);
}

bool LooksValid(uint64_t value) {
    if (CannotBeAddress(value))
        return false;
    const Extent extent = Accessible(value, 1, canRead);
    return !extent.known || extent.bytes == 1;
}

// Whether `value` is the address of a text: data (not code, nor the stack,
// where the environment's texts are left over in registers), a short text
// of characters that can be shown, NUL-terminated.
bool LooksLikeText(uint64_t value, uint64_t rsp) {
    const uint64_t stackReach = uint64_t{8} << 20;
    if (!LooksValid(value) || Accessible(value, 1, canRun).bytes == 1 ||
        (value > rsp ? value - rsp : rsp - value) < stackReach)
        return false;
    const uint64_t room = Accessible(value, 256, canRead).bytes;
    const unsigned char *text = reinterpret_cast<const unsigned char *>(value);
    for (uint64_t i = 0; i < room; ++i) {
        if (text[i] == 0)
            return i > 0;
        if (text[i] < 32 && text[i] != '\r' && text[i] != '\n' && text[i] != '\t')
            return false;
    }
    return false;
}

// The hint when a text's address is wrong and the other convention's
// register for it holds one. (An address of writable memory, which a
// buffer asks for, is too common a leftover to tell anything.)
void AddOtherConvention(Line &line, const CallFrame &frame, int which, Kind kind) {
    if ((kind != kind_TEXT && kind != kind_SOURCE) ||
        !LooksLikeText(OtherArgument(frame, which), frame.CallerRsp()))
        return;
    line.Add("; ");
    line.Add(which == 0 ? Other().first : Other().second);
    line.Add(" holds one: ");
    line.Add(console_checked_convention.microsoft
                 ? "System V registers in a program of the Windows convention? There the "
                 : "the Windows registers in a System V program? There the ");
    line.Add(which == 0 ? "first" : "second");
    line.Add(" argument goes in ");
    line.Add(which == 0 ? Own().first : Own().second);
}

// The value of a register that is no address, in a report: its bytes as
// text too when they look like text, which is what mov brings from a
// label where lea was meant.
void AddNotAnAddress(Line &line, uint64_t value) {
    line.AddHex64(value);
    unsigned printable = 0;
    for (int i = 0; i < 8; ++i) {
        const unsigned char c = static_cast<unsigned char>(value >> (8 * i));
        printable += c >= 32 && c < 127;
    }
    if (printable >= 3) {
        char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<char>(value >> (8 * i));
        line.Add(", the bytes ");
        line.AddQuoted(bytes, 8, 8);
    } else if (value < 0x10000) {
        line.Add(" (");
        line.AddSigned(static_cast<int64_t>(value));
        line.Add(")");
    }
}

// Checks one address argument that must allow `need` for `size` bytes
// (for a text: up to its NUL, size 0). Returns the text's length for a
// text.
uint64_t CheckAddress(const Procedure &procedure, const CallFrame &frame, int which, Kind kind,
                      unsigned need, uint64_t size) {
    const uint64_t value = Argument(frame, which);
    const char *reg = which == 0 ? Own().first : Own().second;
    // The Microsoft x64 convention passes a result's address ahead of the
    // arguments, in RCX.
    if (kind == kind_RESULT)
        reg = "RCX";
    Line line;
    if (value == 0) {
        Start(line, procedure).Add(WhatItIs(procedure, kind, which));
        line.Add(" in ");
        line.Add(reg);
        line.Add(" is 0");
        if (kind == kind_BUFFER) {
            line.Add(" with a capacity of ");
            line.AddDecimal(Argument(frame, 0));
            line.Add(" bytes in ");
            line.Add(Own().first);
        }
        line.Add("; pass ");
        line.Add(WhatToPass(kind));
        AddOtherConvention(line, frame, which, kind);
        Stop(line, frame);
    }
    // A value that cannot be an address, or one of memory that does not
    // allow what the procedure does there: most often a value loaded where
    // its address was meant.
    const bool text = kind == kind_TEXT || kind == kind_SOURCE;
    const bool impossible = CannotBeAddress(value);
    const Extent first = impossible ? Extent{true, 0} : Accessible(value, 1, text ? canRead : need);
    if (impossible || (first.known && first.bytes == 0)) {
        Start(line, procedure).Add(reg);
        line.Add(" holds ");
        AddNotAnAddress(line, value);
        line.Add(impossible ? ", which is no address, where "
                 : (need & canWrite) != 0
                     ? ", which is no address of memory that can be written, where "
                     : ", which is no address of memory that can be read, where ");
        line.Add(WhatItIs(procedure, kind, which));
        line.Add(" is wanted: mov loads the value at a label, lea (offset in MASM) its address");
        AddOtherConvention(line, frame, which, kind);
        Stop(line, frame);
    }
    if (text) {
        // Readable up to its NUL.
        uint64_t at = value;
        for (;;) {
            const Extent extent = Accessible(at, 4096 - (at & 4095), canRead);
            if (!extent.known)
                return 0;
            const char *bytes = reinterpret_cast<const char *>(at);
            for (uint64_t i = 0; i < extent.bytes; ++i)
                if (bytes[i] == '\0')
                    return at + i - value;
            if (extent.bytes == 0)
                break;
            at += extent.bytes;
        }
        Start(line, procedure).Add(WhatItIs(procedure, kind, which));
        line.Add(" in ");
        line.Add(reg);
        line.Add(", ");
        line.AddHex64(value);
        line.Add(", is of a text with no NUL before memory that cannot be read at ");
        line.AddHex64(at);
        line.Add("; end the text with a 0 byte");
        Stop(line, frame);
    }
    const Extent extent = Accessible(value, size, need);
    if (!extent.known || extent.bytes == size)
        return 0;
    Start(line, procedure).Add(WhatItIs(procedure, kind, which));
    line.Add(" in ");
    line.Add(reg);
    line.Add(", ");
    line.AddHex64(value);
    line.Add(", has ");
    line.AddDecimal(extent.bytes);
    line.Add(" bytes that can be written where the call writes up to ");
    line.AddDecimal(size);
    line.Add("; pass ");
    line.Add(WhatToPass(kind));
    Stop(line, frame);
}

void CheckCall(const Procedure &procedure, const CallFrame &frame) {
    Line line;
    if (!FollowsCall(frame.returnAddress)) {
        Start(line, procedure).Add("reached without a call: the word at RSP, ");
        line.AddHex64(frame.returnAddress);
        line.Add(", is no return address (RSP = ");
        line.AddHex64(frame.CallerRsp() - 8);
        line.Add("); did the code before it run on past its end? End a program with a call of "
                 "ExitProcess");
        line.Write();
        End(CONSOLE_CHECK_FAILED_STATUS);
    }
    const uint64_t rsp = frame.CallerRsp();
    if ((rsp & 15) != 0) {
        const uint64_t off = rsp & 15;
        Start(line, procedure).Add("the stack is ");
        line.AddDecimal(off);
        line.Add(off == 1 ? " byte" : " bytes");
        line.Add(" off a multiple of 16 at the call (RSP = ");
        line.AddHex64(rsp);
        line.Add("); subtract ");
        line.AddDecimal(off);
        line.Add(" more before the call");
        Stop(line, frame);
    }
    if ((frame.flags & 0x400) != 0) {
        Start(line, procedure)
            .Add("the direction flag is set at the call; clear it with cld before the call");
        Stop(line, frame);
    }
}

void CheckArguments(const Procedure &procedure, const CallFrame &frame) {
    if (procedure.result == kind_RESULT && console_checked_convention.microsoft)
        CheckAddress(procedure, frame, 0, kind_RESULT, canWrite, 16);
    uint64_t sourceLength = 0;
    const Kind kinds[2] = {procedure.first, procedure.second};
    for (int which = 0; which < 2; ++which) {
        switch (kinds[which]) {
        case kind_TEXT:
        case kind_SOURCE:
            sourceLength = CheckAddress(procedure, frame, which, kinds[which], canRead, 0);
            break;
        case kind_TARGET:
            CheckAddress(procedure, frame, which, kind_TARGET, canWrite, sourceLength + 1);
            break;
        case kind_BUFFER: {
            uint64_t capacity = Argument(frame, 0);
            if (capacity == 0)
                break;
            if (capacity > 0xFFFFFFFFu)
                capacity = 0xFFFFFFFFu; // the most GetLine reads
            CheckAddress(procedure, frame, which, kind_BUFFER, canWrite, capacity);
            break;
        }
        default:
            break;
        }
    }
}

// With the console services a call that writes to standard output when it
// is a file or a pipe writes nothing, and one that reads gets nothing: the
// program would end as if it had worked. Asked once a handle has served.
void CheckStream(const Procedure &procedure, const CallFrame &frame, bool output, bool &served) {
    if (served)
        return;
    if (!ConsoleServes(output)) {
        Line line;
        Start(line, procedure).Add(output ? "standard output" : "standard input");
        line.Add(" is not a console but a file or a pipe, which the console services cannot ");
        line.Add(output ? "write" : "read");
        line.Add("; link the stream services' build (console_checked_streams, "
                 "console::checked_streams) to use files and pipes");
        Stop(line, frame, CONSOLE_NO_CONSOLE_STATUS);
    }
    served = true;
}

void CheckConsole(const Procedure &procedure, const CallFrame &frame) {
    static bool outputServes, inputServes;
    const Console use = procedure.console;
    if (use == console_OUTPUT || use == console_BOTH)
        CheckStream(procedure, frame, true, outputServes);
    // GetLine with a capacity of 0 does not touch the console.
    if (use == console_BOTH || (use == console_INPUT && Argument(frame, 0) != 0))
        CheckStream(procedure, frame, false, inputServes);
}

// The caller's 32 bytes of shadow space, filled with the pattern, so that
// a caller who reserved none sees its data change at the first call.
void FillShadowSpace(const CallFrame &frame) {
    uint64_t *shadow = reinterpret_cast<uint64_t *>(frame.CallerRsp());
    for (int i = 0; i < 4; ++i)
        shadow[i] = pattern;
}

} // namespace
} // namespace console_checked

using namespace console_checked;

extern "C" const void *console_checked_enter(CallFrame *frame) {
    CheckExitFromNowOn();
    const Procedure &procedure = Find(frame->entry);
    if (&procedure == &dumpRegisters) {
        ShowRegisters(*frame);
        return nullptr;
    }
    if (&procedure == &dumpMemory) {
        ShowMemory(*frame);
        return nullptr;
    }
    CheckCall(procedure, *frame);
    if (&procedure == &exitProcedure) {
        if (Tracing())
            TraceExit(*frame, static_cast<uint32_t>(Argument(*frame, 0)));
        return ExitBehindCheck();
    }
    CheckArguments(procedure, *frame);
    CheckConsole(procedure, *frame);
    if (console_checked_convention.microsoft)
        FillShadowSpace(*frame);
    return procedure.target;
}

extern "C" void console_checked_leave(CallFrame *frame) {
    const Procedure &procedure = Find(frame->entry);
    if (Tracing())
        TraceCall(procedure, *frame);
    // The registers the procedure may change and that carry no result.
    const bool ms = console_checked_convention.microsoft;
    const bool resultInRdx = procedure.result == kind_RESULT && !ms;
    frame->rax = procedure.result == kind_VOID ? pattern : frame->resultRax;
    frame->rdx = resultInRdx ? frame->resultRdx : pattern;
    frame->rcx = frame->r8 = frame->r9 = frame->r10 = frame->r11 = pattern;
    if (!ms)
        frame->rsi = frame->rdi = pattern;
    const int volatileXmm = ms ? 6 : 16;
    for (int i = 0; i < volatileXmm; ++i)
        frame->xmm[i][0] = frame->xmm[i][1] = pattern;
}

// The ends of the checks, for the trace and the dumps (procedures.h).
namespace console_checked {

uint64_t ArgumentOf(const CallFrame &frame, int which) {
    return Argument(frame, which);
}

} // namespace console_checked
