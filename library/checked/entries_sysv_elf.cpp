// The checked entries in the System V convention, for ELF (Linux and other
// POSIX hosts): arguments in RDI, RSI. Each entry checks, before anything
// else and in this order, that RSP was a multiple of 16 at the call (it is
// 8 off one at the entry, the return address having been pushed), that
// the direction flag is clear, and that its addresses are not 0; then it
// jumps to the operation with every argument register as it came. RAX
// (no argument of these operations), R10 and R11 carry what a broken
// rule's report needs.
#include "checked.h"

// The assembly reads best one instruction a line, as written.
// clang-format off
#define CHECK_NONE(name)
#define CHECK_RESULT(name) // returned in RAX:RDX, through no address
#define CHECK_FIRST(name) "  test rdi, rdi\n  jz console_check_first_null\n"
#define CHECK_BOTH(name) CHECK_FIRST(name) "  test rsi, rsi\n  jz console_check_second_null\n"
#define CHECK_BUFFER(name)                                                                     \
    "  test rsi, rsi\n  jnz .Lbuffer_" #name "\n  test rdi, rdi\n  jnz console_check_second_null\n" \
    ".Lbuffer_" #name ":\n"

#define ENTRY(name, addresses, first, passFirst, second, passSecond)                          \
    "  .globl " #name "\n"                                                                     \
    "  .type " #name ", @function\n"                                                           \
    "  .p2align 4\n" #name ":\n"                                                               \
    ".Lentry_" #name ":\n"                                                                     \
    "  lea rax, [rip + .Lentry_" #name "]\n"                                                   \
    "  lea r11, [rsp + 8]\n"                                                                   \
    "  test r11b, 15\n"                                                                        \
    "  jnz console_check_stack\n"                                                              \
    "  pushfq\n"                                                                               \
    "  pop r11\n"                                                                              \
    "  test r11d, 0x400\n"                                                                     \
    "  jnz console_check_direction\n" CHECK_##addresses(name) "  jmp console_unchecked_" #name \
    "\n"                                                                                       \
    "  .size " #name ", . - " #name "\n"

asm(".intel_syntax noprefix\n"
    "  .text\n" CONSOLE_CHECKED_OPERATIONS(ENTRY)
    // A broken rule: RAX holds the entry, R11 RSP at the call for the
    // stack's rule. The report gets a stack aligned here, whatever the
    // caller left, and the direction flag clear, as compiled code needs.
    "console_check_stack:\n"
    "  mov r10d, " CONSOLE_CHECKED_STRING(CONSOLE_RULE_STACK) "\n"
    "  jmp console_check_fail\n"
    "console_check_direction:\n"
    "  mov r10d, " CONSOLE_CHECKED_STRING(CONSOLE_RULE_DIRECTION) "\n"
    "  jmp console_check_fail\n"
    "console_check_first_null:\n"
    "  mov r10d, " CONSOLE_CHECKED_STRING(CONSOLE_RULE_FIRST_NULL) "\n"
    "  jmp console_check_fail\n"
    "console_check_second_null:\n"
    "  mov r10d, " CONSOLE_CHECKED_STRING(CONSOLE_RULE_SECOND_NULL) "\n"
    "  mov r11, rdi\n"
    "console_check_fail:\n"
    "  cld\n"
    "  and rsp, -16\n"
    "  mov rdi, rax\n"
    "  mov esi, r10d\n"
    "  mov rdx, r11\n"
    "  call console_check_stop\n"
    "  ud2\n"
    ".att_syntax prefix\n");

// clang-format on

extern "C" void console_check_stop(const void *entry, uint64_t rule, uint64_t value) {
    console_check_report(entry, rule, value, "RDI", "RSI");
}
