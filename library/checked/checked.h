// What the checked library's entries (entries*.cpp, assembly) and its C++
// share. Each entry saves every register of its caller in a CallFrame on
// the stack and calls console_checked_enter, which checks the call and
// says which procedure runs; the entry then calls it with the caller's
// registers, lets console_checked_leave write the registers that come back
// into the frame, and returns with them.
#ifndef CONSOLE_CHECKED_H
#define CONSOLE_CHECKED_H

// The frame's layout, in bytes from its start, for the assembly.
#define CONSOLE_FRAME_RAX 0
#define CONSOLE_FRAME_RBX 8
#define CONSOLE_FRAME_RCX 16
#define CONSOLE_FRAME_RDX 24
#define CONSOLE_FRAME_RSI 32
#define CONSOLE_FRAME_RDI 40
#define CONSOLE_FRAME_RBP 48
#define CONSOLE_FRAME_R8 56
#define CONSOLE_FRAME_R9 64
#define CONSOLE_FRAME_R10 72
#define CONSOLE_FRAME_R11 80
#define CONSOLE_FRAME_R12 88
#define CONSOLE_FRAME_R13 96
#define CONSOLE_FRAME_R14 104
#define CONSOLE_FRAME_R15 112
#define CONSOLE_FRAME_FLAGS 120
#define CONSOLE_FRAME_ENTRY 128
#define CONSOLE_FRAME_RESULT_RAX 136
#define CONSOLE_FRAME_RESULT_RDX 144
#define CONSOLE_FRAME_XMM 160
// The whole frame; the return address lies right above it.
#define CONSOLE_FRAME_SIZE 416

#ifdef __cplusplus
#include <stdint.h>

// The caller's registers at the call, in the order of the layout above.
struct CallFrame {
    uint64_t rax, rbx, rcx, rdx, rsi, rdi, rbp, r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t flags;
    const void *entry;             // the entry that was called
    uint64_t resultRax, resultRdx; // as the procedure returned them
    uint64_t padding;
    uint64_t xmm[16][2];
    uint64_t returnAddress;

    // RSP as the caller had it at the call, the return address not yet
    // pushed.
    uint64_t CallerRsp() const {
        return reinterpret_cast<uint64_t>(&returnAddress) + 8;
    }
};
static_assert(sizeof(CallFrame) == CONSOLE_FRAME_SIZE + 8, "the frame's layout");

extern "C" {
// Checks the call saved in `frame` and returns the procedure to call with
// the caller's registers, or null when the entry's work is done (the
// dumps): then the caller gets back every register as it was. A broken
// rule ends the process here.
const void *console_checked_enter(CallFrame *frame);

// After the procedure, whose RAX and RDX the frame holds besides the
// caller's registers: writes the pattern into the registers that carry no result,
// and the call's line when the calls are traced.
void console_checked_leave(CallFrame *frame);
}
#endif

#endif
