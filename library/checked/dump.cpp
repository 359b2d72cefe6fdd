// DumpRegisters and DumpMemory: a look inside a running program, on
// standard error, so that the program's own output stays as it is. The
// entry gives every register and the flags back as they were.
#include "host.h"
#include "line.h"
#include "procedures.h"

namespace console_checked {
namespace {

// The most bytes one DumpMemory shows.
const uint64_t mostShown = 65536;

// `name` needs at least two characters, as the third position is read to choose the gap: "R8" gets
// two spaces and "RAX" one, so the values line up in columns.
void AddRegister(Line &line, const char *name, uint64_t value) {
    line.Add(name);
    line.Add(name[2] == '\0' ? "  " : " ");
    line.AddHex64(value);
    line.Add("  ");
}

} // namespace

void ShowRegisters(const CallFrame &frame) {
    Line head;
    head.Add("Registers at ");
    head.AddPlace(frame.returnAddress);
    head.Add(":");
    head.Write();
    const struct {
        const char *name;
        uint64_t value;
    } rows[4][4] = {
        {{"RAX", frame.rax}, {"RBX", frame.rbx}, {"RCX", frame.rcx}, {"RDX", frame.rdx}},
        {{"RSI", frame.rsi}, {"RDI", frame.rdi}, {"RBP", frame.rbp}, {"RSP", frame.CallerRsp()}},
        {{"R8", frame.r8}, {"R9", frame.r9}, {"R10", frame.r10}, {"R11", frame.r11}},
        {{"R12", frame.r12}, {"R13", frame.r13}, {"R14", frame.r14}, {"R15", frame.r15}},
    };
    for (const auto &row : rows) {
        Line line;
        line.Add("  ");
        for (const auto &cell : row)
            AddRegister(line, cell.name, cell.value);
        // Drops the two spaces AddRegister puts after the row's last value.
        line.length -= 2;
        line.Write();
    }
    Line last;
    last.Add("  ");
    AddRegister(last, "RIP", frame.returnAddress);
    last.Add("flags ");
    last.AddHex(frame.flags, 8);
    const struct {
        unsigned bit;
        const char *name;
    } flags[] = {{0, "CF"}, {2, "PF"}, {4, "AF"},  {6, "ZF"}, {7, "SF"},
                 {8, "TF"}, {9, "IF"}, {10, "DF"}, {11, "OF"}};
    // The separator also records whether a flag was written: it stays " (" until the first one and
    // is " " afterwards. Flags of 0x246 have bits 2, 6 and 9 of the table set and give " (PF ZF
    // IF)"; with none of them set, neither parenthesis appears.
    const char *separator = " (";
    for (const auto &flag : flags)
        if ((frame.flags >> flag.bit) & 1) {
            last.Add(separator);
            last.Add(flag.name);
            separator = " ";
        }
    if (separator[0] == ' ' && separator[1] == '\0')
        last.Add(")");
    last.Write();
}

// The heading gives the count as the caller passed it; only afterwards is `count` cut down to what
// may be shown.
void ShowMemory(const CallFrame &frame) {
    const uint64_t address = ArgumentOf(frame, 0);
    uint64_t count = ArgumentOf(frame, 1);
    Line head;
    head.Add("Memory at ");
    head.AddHex64(address);
    head.Add(", ");
    head.AddDecimal(count);
    head.Add(count == 1 ? " byte" : " bytes");
    head.Add(", from ");
    head.AddPlace(frame.returnAddress);
    head.Add(":");
    head.Write();
    if (count > mostShown)
        count = mostShown;
    // A range that would wrap past the top of the address space ends there: 32 bytes asked for at
    // 0xFFFFFFFFFFFFFFF0 become 16.
    if (address + count < address)
        count = 0 - address;
    Extent extent = Accessible(address, count, canRead);
    // Addresses below 0x10000 count as unreadable whatever the extent says. Where the extent is
    // not known, all of `count` is read unchecked.
    const bool unreadable = address < 0x10000 || (extent.known && extent.bytes < count);
    const uint64_t shown = address < 0x10000 ? 0 : extent.known ? extent.bytes : count;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(address);
    for (uint64_t row = 0; row < shown; row += 16) {
        Line line;
        line.Add("  +");
        line.AddHex(row, row < 0x10000 ? 4 : 8);
        line.Add("  ");
        for (uint64_t i = row; i < row + 16; ++i) {
            if (i < shown) {
                line.AddHex(bytes[i], 2);
                line.Add(" ");
            } else {
                // As wide as two digits and a space, so the text column of a short last row stays
                // in line: with 20 bytes, the second row has 4 values and 12 of these blanks.
                line.Add("   ");
            }
            if (i == row + 7)
                line.Add(" ");
        }
        line.Add(" ");
        for (uint64_t i = row; i < row + 16 && i < shown; ++i)
            line.AddChar(bytes[i] >= 32 && bytes[i] < 127 ? static_cast<char>(bytes[i]) : '.');
        line.Write();
    }
    if (unreadable) {
        Line line;
        line.Add("  (no memory that can be read at ");
        line.AddHex64(address + shown);
        line.Add(")");
        line.Write();
    }
    // Compares the argument again, since `count` may have been lowered above.
    if (ArgumentOf(frame, 1) > mostShown) {
        Line line;
        line.Add("  (shown: the first ");
        line.AddDecimal(mostShown);
        line.Add(" bytes)");
        line.Write();
    }
}

} // namespace console_checked
