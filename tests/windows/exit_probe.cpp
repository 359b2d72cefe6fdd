// exit_probe PROGRAM VARIABLE_RVA IMPORT_SLOT_RVA
//
// Runs PROGRAM as a debuggee and reports the 64-bit variable at
// VARIABLE_RVA (an offset from the program's load address) twice: when the
// loader stops the new process before its entry runs, and when the program
// calls the function whose import address slot is at IMPORT_SLOT_RVA
// (there: ExitProcess). It also reports the first argument of that call
// and the process's exit status:
//
//   at load: 0
//   at call: 11 argument: 0
//   exit status: 0
//
// The call is caught with a breakpoint on the function that the loader put
// into the slot; the original byte is put back and the call goes on. The
// probe's own exit status is 0 when all three lines were seen, else 1.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

namespace {

bool ReadMemory(HANDLE process, ULONG_PTR address, void *into, SIZE_T size) {
    SIZE_T done = 0;
    return ReadProcessMemory(process, reinterpret_cast<LPCVOID>(address), into, size, &done) &&
           done == size;
}

bool WriteByte(HANDLE process, ULONG_PTR address, unsigned char byte) {
    SIZE_T done = 0;
    const bool ok =
        WriteProcessMemory(process, reinterpret_cast<LPVOID>(address), &byte, 1, &done) &&
        done == 1;
    FlushInstructionCache(process, reinterpret_cast<LPCVOID>(address), 1);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: exit_probe PROGRAM VARIABLE_RVA IMPORT_SLOT_RVA\n");
        return 2;
    }
    const ULONG_PTR variableRva = strtoull(argv[2], nullptr, 0);
    const ULONG_PTR slotRva = strtoull(argv[3], nullptr, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(argv[1], nullptr, nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                        nullptr, &startup, &info)) {
        fprintf(stderr, "cannot start %s: error %lu\n", argv[1], GetLastError());
        return 2;
    }

    ULONG_PTR base = 0;
    ULONG_PTR target = 0; // where the breakpoint sits, once armed
    unsigned char original = 0;
    bool sawLoad = false, sawCall = false, sawExit = false;
    for (;;) {
        DEBUG_EVENT event;
        if (!WaitForDebugEvent(&event, INFINITE)) {
            fprintf(stderr, "WaitForDebugEvent failed: error %lu\n", GetLastError());
            return 2;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            base = reinterpret_cast<ULONG_PTR>(event.u.CreateProcessInfo.lpBaseOfImage);
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT: {
            const EXCEPTION_RECORD &record = event.u.Exception.ExceptionRecord;
            const ULONG_PTR at = reinterpret_cast<ULONG_PTR>(record.ExceptionAddress);
            if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
                status = DBG_EXCEPTION_NOT_HANDLED;
            } else if (target == 0) {
                // The loader's breakpoint: imports are bound, the entry has
                // not run. Arm the breakpoint on the imported function.
                long long value = -1;
                if (ReadMemory(info.hProcess, base + variableRva, &value, sizeof value)) {
                    printf("at load: %lld\n", value);
                    sawLoad = true;
                }
                if (!ReadMemory(info.hProcess, base + slotRva, &target, sizeof target) ||
                    !ReadMemory(info.hProcess, target, &original, 1) ||
                    !WriteByte(info.hProcess, target, 0xCC)) {
                    fprintf(stderr, "cannot set the breakpoint\n");
                    target = 0;
                }
            } else if (at == target) {
                long long value = -1;
                CONTEXT context = {};
                context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
                HANDLE thread =
                    OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, event.dwThreadId);
                if (thread && GetThreadContext(thread, &context) &&
                    ReadMemory(info.hProcess, base + variableRva, &value, sizeof value)) {
                    printf("at call: %lld argument: %llu\n", value,
                           static_cast<unsigned long long>(context.Rcx));
                    sawCall = true;
                }
                // Put the function back as it was and let the call run.
                WriteByte(info.hProcess, target, original);
                context.Rip = target;
                if (thread) {
                    SetThreadContext(thread, &context);
                    CloseHandle(thread);
                }
            }
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT:
            printf("exit status: %lu\n", event.u.ExitProcess.dwExitCode);
            sawExit = true;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT)
            break;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    fflush(stdout);
    return sawLoad && sawCall && sawExit ? 0 : 1;
}
