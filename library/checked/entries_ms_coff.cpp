// The checked entries in the Microsoft x64 convention, for COFF (Windows):
// arguments in RCX, RDX, a result of 16 bytes through an address passed
// as a hidden first argument in RCX. Each entry checks, before anything
// else and in this order, that RSP was a multiple of 16 at the call (it is
// 8 off one at the entry, the return address having been pushed), that
// the direction flag is clear, and that its addresses are not 0. Then it
// fills the caller's 32 bytes of shadow space ([rsp + 8] to [rsp + 40))
// with the bytes CC, so that a caller who reserved none sees its data
// change at the first call, and jumps to the operation with every
// argument register as it came. RAX, R10 and R11 (volatile, no argument)
// carry what a broken rule's report needs.
#include "checked.h"

// The assembly reads best one instruction a line, as written.
// clang-format off
#define CHECK_NONE(name)
#define CHECK_FIRST(name) "  test rcx, rcx\n  jz console_check_first_null\n"
#define CHECK_RESULT(name) CHECK_FIRST(name)
#define CHECK_BOTH(name) CHECK_FIRST(name) "  test rdx, rdx\n  jz console_check_second_null\n"
#define CHECK_BUFFER(name)                                                                     \
    "  test rdx, rdx\n  jnz .Lbuffer_" #name "\n  test rcx, rcx\n  jnz console_check_second_null\n" \
    ".Lbuffer_" #name ":\n"

// The caller's shadow space, filled with the bytes CC.
#define FILL_SHADOW                                                                            \
    "  movabs r11, 0xCCCCCCCCCCCCCCCC\n"                                                       \
    "  mov qword ptr [rsp + 8], r11\n"                                                         \
    "  mov qword ptr [rsp + 16], r11\n"                                                        \
    "  mov qword ptr [rsp + 24], r11\n"                                                        \
    "  mov qword ptr [rsp + 32], r11\n"

#define ENTRY(name, addresses, first, passFirst, second, passSecond)                          \
    "  .globl " #name "\n"                                                                     \
    "  .def " #name "; .scl 2; .type 32; .endef\n"                                             \
    "  .p2align 4\n" #name ":\n"                                                               \
    ".Lentry_" #name ":\n"                                                                     \
    "  lea rax, [rip + .Lentry_" #name "]\n"                                                   \
    "  lea r11, [rsp + 8]\n"                                                                   \
    "  test r11b, 15\n"                                                                        \
    "  jnz console_check_stack\n"                                                              \
    "  pushfq\n"                                                                               \
    "  pop r11\n"                                                                              \
    "  test r11d, 0x400\n"                                                                     \
    "  jnz console_check_direction\n" CHECK_##addresses(name) FILL_SHADOW                      \
    "  jmp console_unchecked_" #name "\n"

asm(".intel_syntax noprefix\n"
    "  .text\n" CONSOLE_CHECKED_OPERATIONS(ENTRY)
    // A broken rule: RAX holds the entry, R11 RSP at the call for the
    // stack's rule. The report gets a stack aligned here, whatever the
    // caller left, its own 32 bytes of shadow space, and the direction
    // flag clear, as compiled code needs.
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
    "  mov r11, rcx\n"
    "console_check_fail:\n"
    "  cld\n"
    "  and rsp, -16\n"
    "  sub rsp, 32\n"
    "  mov rcx, rax\n"
    "  mov edx, r10d\n"
    "  mov r8, r11\n"
    "  call console_check_stop\n"
    "  ud2\n"
    ".att_syntax prefix\n");

// clang-format on

extern "C" void console_check_stop(const void *entry, uint64_t rule, uint64_t value) {
    console_check_report(entry, rule, value, "RCX", "RDX");
}
