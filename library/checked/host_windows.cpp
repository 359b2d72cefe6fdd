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

// Labels come from the COFF symbol table that mingw-w64 and lld-link
// (/DEBUG:SYMTAB) leave in the program's file, which is not loaded: the file
// is read, only when a report names a place.
namespace {

// A file opened for reading, closed when it goes.
struct File {
    HANDLE handle;
    explicit File(const char *path)
        : handle(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~File() {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    // Reads up to `count` bytes at `at` (fewer at the file's end): how
    // many, or -1 where it cannot.
    int64_t Read(uint64_t at, void *to, DWORD count) const {
        LONG high = static_cast<LONG>(at >> 32);
        DWORD read = 0;
        if (SetFilePointer(handle, static_cast<LONG>(at), &high, FILE_BEGIN) ==
                INVALID_SET_FILE_POINTER ||
            !ReadFile(handle, to, count, &read, nullptr))
            return -1;
        return read;
    }
};

uint16_t Word(const unsigned char *at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}
uint32_t Dword(const unsigned char *at) {
    return Word(at) | static_cast<uint32_t>(Word(at + 2)) << 16;
}

} // namespace

// The program's image as loaded, from its DOS header on (both linkers
// define the name).
extern "C" const unsigned char __ImageBase[];

bool LabelOf(uint64_t address, char *name, unsigned size, uint64_t *offset) {
    const unsigned char *image = __ImageBase;
    const unsigned char *pe = image + Dword(image + 0x3C);
    const unsigned char *fileHeader = pe + 4;
    const unsigned sectionCount = Word(fileHeader + 2);
    const uint32_t symbolsAt = Dword(fileHeader + 8), symbolCount = Dword(fileHeader + 12);
    const unsigned char *sections = fileHeader + 20 + Word(fileHeader + 16);
    const uint64_t rva = address - reinterpret_cast<uint64_t>(image);
    // The section that holds the address: labels of others are not looked at.
    unsigned section = 0;
    for (unsigned i = 0; i < sectionCount; ++i) {
        const unsigned char *header = sections + 40 * i;
        if (rva >= Dword(header + 12) && rva - Dword(header + 12) < Dword(header + 8))
            section = i + 1;
    }
    char path[1024];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (section == 0 || symbolsAt == 0 || length == 0 || length >= sizeof path)
        return false;
    const File file(path);
    if (file.handle == INVALID_HANDLE_VALUE)
        return false;
    const uint32_t base = Dword(sections + 40 * (section - 1) + 12);
    // The symbols, 18 bytes each, read a batch at a time; a symbol's
    // auxiliary records follow it.
    unsigned char batch[18 * 64], best[8];
    uint64_t bestRva = 0;
    bool found = false;
    uint32_t skip = 0;
    for (uint32_t first = 0; first < symbolCount; first += 64) {
        const uint32_t count = symbolCount - first < 64 ? symbolCount - first : 64;
        if (file.Read(symbolsAt + uint64_t{18} * first, batch, 18 * count) != 18 * count)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            if (skip > 0) {
                --skip;
                continue;
            }
            const unsigned char *symbol = batch + 18 * i;
            skip = symbol[17];
            const unsigned storage = symbol[16];
            const uint64_t at = base + uint64_t{Dword(symbol + 8)};
            // External, static and label symbols of the section, but for the
            // section's own (".text") and those of nothing.
            if (Word(symbol + 12) != section || (storage != 2 && storage != 3 && storage != 6) ||
                (Dword(symbol) != 0 && symbol[0] == '.') || at > rva || (found && at < bestRva))
                continue;
            for (int k = 0; k < 8; ++k)
                best[k] = symbol[k];
            bestRva = at;
            found = true;
        }
    }
    if (!found || size == 0)
        return false;
    // A name of up to 8 bytes is in the record; a longer one in the string
    // table after the symbols, at the offset in its second half.
    unsigned n = 0;
    if (Dword(best) != 0) {
        while (n < 8 && n + 1 < size && best[n] != 0) {
            name[n] = static_cast<char>(best[n]);
            ++n;
        }
    } else {
        const uint64_t strings = symbolsAt + uint64_t{18} * symbolCount;
        const int64_t read = file.Read(strings + Dword(best + 4), name, size - 1);
        if (read < 0)
            return false;
        while (n < read && name[n] != '\0')
            ++n;
    }
    name[n] = '\0';
    if (n == 0)
        return false;
    *offset = rva - bestRva;
    return true;
}

const char labelHint[] = "addr2line -f -e <program>.exe ";

uint64_t AddressInFile(uint64_t address) {
    // The image base the file asks for, in the PE32+ optional header.
    const unsigned char *optional = __ImageBase + Dword(__ImageBase + 0x3C) + 4 + 20;
    const uint64_t preferred = Dword(optional + 24) | uint64_t{Dword(optional + 28)} << 32;
    return address - reinterpret_cast<uint64_t>(__ImageBase) + preferred;
}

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
