// The checked library's needs of a POSIX host (Linux): the memory map from
// /proc/self/maps, read again only when an address is not in the copy
// kept, labels from the program's own symbol table (/proc/self/exe), the
// environment, and the stand-in's ExitProcess.
#include "host.h"
#include "procedures.h"

#include "console_kernel.h"

#include <elf.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The stand-in's ExitProcess under a name of its own (platform/posix/exit.cpp).
extern "C" [[noreturn]] CONSOLE_CALL void console_stand_in_ExitProcess(UINT status);

extern "C" const char __ehdr_start[] __attribute__((weak, visibility("hidden")));

namespace console_checked {
namespace {

struct Range {
    uint64_t start, end;
    unsigned access;
};

// The memory map as last read: at most `capacity` ranges, in the order of
// their addresses. `haveMap` is false until it was read, or where it
// cannot be.
const unsigned capacity = 2048;
Range ranges[capacity];
unsigned rangeCount;
bool haveMap;

uint64_t Hex(const char *&at, const char *end) {
    uint64_t value = 0;
    for (; at < end; ++at) {
        const char c = *at;
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            break;
        value = value * 16 + digit;
    }
    return value;
}

// One line of the map: "start-end perms ...".
void TakeLine(const char *at, const char *end) {
    const uint64_t start = Hex(at, end);
    if (at >= end || *at != '-')
        return;
    ++at;
    const uint64_t stop = Hex(at, end);
    if (end - at < 4 || *at != ' ')
        return;
    unsigned access = 0;
    if (at[1] == 'r')
        access |= canRead;
    if (at[2] == 'w')
        access |= canWrite;
    if (at[3] == 'x')
        access |= canRun;
    if (rangeCount < capacity)
        ranges[rangeCount++] = {start, stop, access};
}

void ReadMap() {
    rangeCount = 0;
    haveMap = false;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    static char chunk[8192];
    unsigned kept = 0; // bytes of an unfinished line at the chunk's start
    for (;;) {
        const ssize_t got = read(fd, chunk + kept, sizeof chunk - kept);
        if (got <= 0)
            break;
        const char *end = chunk + kept + got;
        const char *line = chunk;
        for (const char *at = chunk; at < end; ++at)
            if (*at == '\n') {
                TakeLine(line, at);
                line = at + 1;
            }
        kept = static_cast<unsigned>(end - line);
        if (kept == sizeof chunk)
            kept = 0; // a line longer than the chunk: its start was taken
        for (unsigned i = 0; i < kept; ++i)
            chunk[i] = line[i];
    }
    close(fd);
    haveMap = rangeCount > 0 && rangeCount < capacity;
}

const Range *Find(uint64_t address) {
    for (unsigned i = 0; i < rangeCount; ++i)
        if (address >= ranges[i].start && address < ranges[i].end)
            return &ranges[i];
    return nullptr;
}

uint64_t Count(uint64_t address, uint64_t limit, unsigned need) {
    uint64_t bytes = 0;
    while (bytes < limit) {
        const Range *range = Find(address + bytes);
        if (range == nullptr || (range->access & need) != need)
            break;
        const uint64_t here = range->end - (address + bytes);
        bytes = here >= limit - bytes ? limit : bytes + here;
    }
    return bytes;
}

} // namespace

Extent Accessible(uint64_t address, uint64_t limit, unsigned need) {
    if (address + limit < address)
        limit = 0 - address;
    if (!haveMap)
        ReadMap();
    if (!haveMap)
        return {false, 0};
    uint64_t bytes = Count(address, limit, need);
    if (bytes < limit) {
        // Memory mapped since the copy was taken: read the map again.
        ReadMap();
        if (!haveMap)
            return {false, 0};
        bytes = Count(address, limit, need);
    }
    return {true, bytes};
}

namespace {

// The program's file, mapped once when a label is first asked for.
const unsigned char *image;
uint64_t imageSize;
bool imageTried;

void MapImage() {
    imageTried = true;
    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status;
    if (fstat(fd, &status) == 0 && status.st_size >= static_cast<off_t>(sizeof(Elf64_Ehdr))) {
        void *at =
            mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) {
            image = static_cast<const unsigned char *>(at);
            imageSize = static_cast<uint64_t>(status.st_size);
        }
    }
    close(fd);
}

template <typename T> const T *At(uint64_t offset, uint64_t count = 1) {
    if (offset > imageSize || count > (imageSize - offset) / sizeof(T))
        return nullptr;
    return reinterpret_cast<const T *>(image + offset);
}

} // namespace

bool LabelOf(uint64_t address, char *name, unsigned size, uint64_t *offset) {
    if (!imageTried)
        MapImage();
    const Elf64_Ehdr *header = At<Elf64_Ehdr>(0);
    if (header == nullptr || header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_shentsize != sizeof(Elf64_Shdr))
        return false;
    // Where the program was loaded: a position-independent one anywhere.
    uint64_t bias = 0;
    if (header->e_type == ET_DYN) {
        if (__ehdr_start == nullptr)
            return false;
        const Elf64_Phdr *segments = At<Elf64_Phdr>(header->e_phoff, header->e_phnum);
        if (segments == nullptr)
            return false;
        uint64_t first = ~uint64_t{0};
        for (unsigned i = 0; i < header->e_phnum; ++i)
            if (segments[i].p_type == PT_LOAD && segments[i].p_vaddr < first)
                first = segments[i].p_vaddr;
        bias = reinterpret_cast<uint64_t>(__ehdr_start) - first;
    }
    const Elf64_Shdr *sections = At<Elf64_Shdr>(header->e_shoff, header->e_shnum);
    if (sections == nullptr)
        return false;
    const uint64_t wanted = address - bias;
    const Elf64_Sym *best = nullptr;
    const char *bestName = nullptr;
    uint64_t bestRoom = 0; // bytes of the string table from the name on
    for (unsigned s = 0; s < header->e_shnum; ++s) {
        if (sections[s].sh_type != SHT_SYMTAB || sections[s].sh_link >= header->e_shnum)
            continue;
        const Elf64_Shdr &strings = sections[sections[s].sh_link];
        const Elf64_Sym *symbols =
            At<Elf64_Sym>(sections[s].sh_offset, sections[s].sh_size / sizeof(Elf64_Sym));
        if (symbols == nullptr)
            continue;
        for (uint64_t i = 0; i < sections[s].sh_size / sizeof(Elf64_Sym); ++i) {
            const Elf64_Sym &symbol = symbols[i];
            const unsigned type = ELF64_ST_TYPE(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= SHN_LORESERVE ||
                (type != STT_FUNC && type != STT_NOTYPE) || symbol.st_name == 0 ||
                symbol.st_name >= strings.sh_size || symbol.st_value > wanted ||
                At<char>(strings.sh_offset, strings.sh_size) == nullptr)
                continue;
            const char *label =
                reinterpret_cast<const char *>(image + strings.sh_offset + symbol.st_name);
            if (label[0] == '$' || label[0] == '.')
                continue;
            // The nearest label; of two at one place, the global one.
            if (best == nullptr || symbol.st_value > best->st_value ||
                (symbol.st_value == best->st_value &&
                 ELF64_ST_BIND(symbol.st_info) == STB_GLOBAL)) {
                best = &symbol;
                bestName = label;
                bestRoom = strings.sh_size - symbol.st_name;
            }
        }
    }
    if (best == nullptr || size == 0)
        return false;
    unsigned length = 0;
    while (length < bestRoom && bestName[length] != '\0' && length + 1 < size) {
        name[length] = bestName[length];
        ++length;
    }
    name[length] = '\0';
    *offset = wanted - best->st_value;
    return true;
}

const char labelHint[] = "in gdb: info symbol ";

// gdb's info symbol, in the running program, takes the address it runs at.
uint64_t AddressInFile(uint64_t address) {
    return address;
}

// The linker gives the program's calls of ExitProcess to the checked one.
void CheckExitFromNowOn() {}

// Standard input and output play the console whatever they are.
bool ConsoleServes(bool) {
    return true;
}

bool TraceAsked() {
    const char *value = getenv("CONSOLE_TRACE");
    return value != nullptr && value[0] == '1' && value[1] == '\0';
}

void End(uint32_t status) {
    console_stand_in_ExitProcess(status);
}

const void *ExitBehindCheck() {
    return reinterpret_cast<const void *>(&console_stand_in_ExitProcess);
}

} // namespace console_checked
