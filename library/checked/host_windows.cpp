// The checked library's needs of Windows, from KERNEL32 beside the seven
// services: VirtualQuery for what memory allows, GetEnvironmentVariableA
// for CONSOLE_TRACE, VirtualProtect to put the check of ExitProcess in the
// program's import of it; GetConsoleMode tells a console from a file or a
// pipe. Labels are not in a
// running program's image: the report gives the command that finds one.
#include "host.h"
#include "procedures.h"

#include "console_kernel.h"

namespace console_checked {

Extent Accessible(uint64_t address, uint64_t limit, unsigned need) {
    if (address + limit < address)
        limit = 0 - address;
    uint64_t bytes = 0;
    while (bytes < limit) {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(reinterpret_cast<const void *>(address + bytes), &region, sizeof region) !=
            sizeof region)
            break;
        if (region.State != MEM_COMMIT || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0)
            break;
        const DWORD protect = region.Protect & 0xFF;
        unsigned access = 0;
        if (protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                       PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY))
            access |= canRead;
        if (protect &
            (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY))
            access |= canWrite;
        if (protect &
            (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY))
            access |= canRun;
        if ((access & need) != need)
            break;
        const uint64_t end = reinterpret_cast<uint64_t>(region.BaseAddress) + region.RegionSize;
        const uint64_t here = end - (address + bytes);
        bytes = here >= limit - bytes ? limit : bytes + here;
    }
    return {true, bytes};
}

bool LabelOf(uint64_t, char *, unsigned, uint64_t *) {
    return false;
}

const char labelHint[] = "addr2line -f -e <program>.exe ";

// The program's import of ExitProcess: the word that its calls of
// ExitProcess jump through, whatever made the call (a thunk of the import
// library, or a call through the word itself).
extern "C" void *__imp_ExitProcess;

namespace {
const void *exitBehind;
bool exitTaken;
} // namespace

void CheckExitFromNowOn() {
    if (exitTaken)
        return;
    exitTaken = true;
    void **import = &__imp_ExitProcess;
    DWORD protection;
    if (!VirtualProtect(import, sizeof *import, PAGE_READWRITE, &protection))
        return;
    exitBehind = *import;
    *import = reinterpret_cast<void *>(&console_checked_ExitProcess);
    VirtualProtect(import, sizeof *import, protection, &protection);
}

bool ConsoleServes(bool output) {
    // The stream services' own GetConsoleMode where the build has them.
    DWORD mode;
    return GetConsoleMode(GetStdHandle(output ? STD_OUTPUT_HANDLE : STD_INPUT_HANDLE), &mode) != 0;
}

bool TraceAsked() {
    char value[2] = {0, 0};
    return GetEnvironmentVariableA("CONSOLE_TRACE", value, sizeof value) == 1 && value[0] == '1';
}

void End(uint32_t status) {
    if (exitBehind != nullptr)
        reinterpret_cast<void(WINAPI *)(UINT)>(const_cast<void *>(exitBehind))(status);
    ExitProcess(status);
}

const void *ExitBehindCheck() {
    return exitBehind;
}

} // namespace console_checked
