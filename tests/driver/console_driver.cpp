// Runs console operations named on the command line, in order, and shows
// each result through the library itself, so that what reaches the console
// is exactly what the library writes. Used by the whole-process tests.
//
//   line:N        GetLine with capacity N    -> "line COUNT [TEXT]" CR LF
//   bytes:N       GetLine with capacity N    -> "bytes COUNT HEX" CR LF, where HEX
//                 is two digits for each byte kept, NUL bytes included
//   int           GetSigned64                -> "int VALUE ok|error" CR LF
//   text:T        PutText(T)                 newline   PutNewline
//   dec:V         PutSigned64(V)             hex:V:S   PutHexSized(V, S)
//   hex32:V       PutHex32(V)                hex64:V   PutHex64(V)
//   next          PutHex64(NextRandom())     below:N   PutHex64(RandomBelow(N))
//   seed          SeedFromClock
//   length:T      PutSigned64(TextLength(T)) copy:T    PutText of a TextCopy of T
//   compare:A:B   PutSigned64 of the sign of TextCompare(A, B)
//   digit:C       "1" or "0" for IsDecimalDigit of the byte numbered C
//   mode:M        SetConsoleMode of the input handle to M
//   exit:S        ExitProcess(S)
//   run:C         the shell command C, as a program would start a child
//   signal:N:A    the disposition of signal N set to A: default, ignore or
//                 catch (a handler that does nothing)
#include "console.h"

#include "console_kernel.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

int64_t Signed(const char *text) {
    return strtoll(text, nullptr, 0);
}

uint64_t Unsigned(const char *text) {
    return strtoull(text, nullptr, 0);
}

void Ignore(int) {}

void RunOne(const std::string &command) {
    const std::size_t colon = command.find(':');
    const std::string name = command.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : command.substr(colon + 1);
    if (name == "line") {
        std::vector<char> buffer(Unsigned(arg.c_str()) + 1, '\0');
        const uint64_t count = GetLine(Unsigned(arg.c_str()), buffer.data());
        PutText("line ");
        PutSigned64(static_cast<int64_t>(count));
        PutText(" [");
        PutText(buffer.data());
        PutText("]");
        PutNewline();
    } else if (name == "bytes") {
        std::vector<char> buffer(Unsigned(arg.c_str()) + 1, '\0');
        const uint64_t count = GetLine(Unsigned(arg.c_str()), buffer.data());
        PutText("bytes ");
        PutSigned64(static_cast<int64_t>(count));
        PutText(" ");
        for (uint64_t i = 0; i < count; ++i)
            PutHexSized(static_cast<unsigned char>(buffer[i]), 1);
        PutNewline();
    } else if (name == "int") {
        const Signed64Result r = GetSigned64();
        PutText("int ");
        PutSigned64(r.value);
        PutText(r.errorFlag ? " error" : " ok");
        PutNewline();
    } else if (name == "text") {
        PutText(arg.c_str());
    } else if (name == "newline") {
        PutNewline();
    } else if (name == "dec") {
        PutSigned64(Signed(arg.c_str()));
    } else if (name == "hex") {
        const std::size_t split = arg.find(':');
        PutHexSized(Unsigned(arg.substr(0, split).c_str()),
                    Unsigned(arg.substr(split + 1).c_str()));
    } else if (name == "hex32") {
        PutHex32(Unsigned(arg.c_str()));
    } else if (name == "hex64") {
        PutHex64(Unsigned(arg.c_str()));
    } else if (name == "next") {
        PutHex64(NextRandom());
    } else if (name == "below") {
        PutHex64(RandomBelow(Unsigned(arg.c_str())));
    } else if (name == "seed") {
        SeedFromClock();
    } else if (name == "length") {
        PutSigned64(static_cast<int64_t>(TextLength(arg.c_str())));
    } else if (name == "copy") {
        std::vector<char> target(arg.size() + 1, '#');
        TextCopy(arg.c_str(), target.data());
        PutText(target.data());
    } else if (name == "compare") {
        const std::size_t split = arg.find(':');
        const int order = TextCompare(arg.substr(0, split).c_str(), arg.substr(split + 1).c_str());
        PutSigned64((order > 0) - (order < 0));
    } else if (name == "digit") {
        PutText(IsDecimalDigit(static_cast<char>(Unsigned(arg.c_str()))) ? "1" : "0");
    } else if (name == "mode") {
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), static_cast<DWORD>(Unsigned(arg.c_str())));
    } else if (name == "run") {
        if (system(arg.c_str()) == -1)
            exit(3);
    } else if (name == "signal") {
        const std::size_t split = arg.find(':');
        const std::string action = arg.substr(split + 1);
        signal(static_cast<int>(Signed(arg.substr(0, split).c_str())), action == "default" ? SIG_DFL
                                                                       : action == "ignore"
                                                                           ? SIG_IGN
                                                                           : Ignore);
    } else if (name == "exit") {
        ExitProcess(static_cast<unsigned int>(Unsigned(arg.c_str())));
    } else {
        PutText("unknown command: ");
        PutText(command.c_str());
        PutNewline();
        exit(2);
    }
}

} // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        RunOne(argv[i]);
    return 0;
}
