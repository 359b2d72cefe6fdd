// The call trace: with CONSOLE_TRACE=1 in the environment, one line on
// standard error for each call of the operations and of ExitProcess, with
// the arguments as the procedure reads them and its result.
#include "convention.h"
#include "host.h"
#include "line.h"
#include "procedures.h"

namespace console_checked {
namespace {

// The longest part of a text a line shows.
const uint64_t shownBytes = 60;

signed char traced = -1; // unknown until the first call

void AddText(Line &line, uint64_t address) {
    const char *text = reinterpret_cast<const char *>(address);
    uint64_t length = 0;
    while (length <= shownBytes && text[length] != '\0')
        ++length;
    line.AddQuoted(text, length, shownBytes);
}

void AddValue(Line &line, Kind kind, uint64_t value) {
    switch (kind) {
    case kind_TEXT:
    case kind_SOURCE:
        AddText(line, value);
        break;
    case kind_TARGET:
    case kind_BUFFER:
        line.AddShortHex(value);
        break;
    case kind_SIGNED:
    case kind_ORDER:
        line.AddSigned(kind == kind_ORDER ? static_cast<int32_t>(value)
                                          : static_cast<int64_t>(value));
        break;
    case kind_HEX:
    case kind_RANDOM:
        line.AddShortHex(value);
        break;
    case kind_BYTE:
        line.AddShortHex(value & 0xFF);
        if ((value & 0xFF) >= 32 && (value & 0xFF) < 127) {
            line.Add(" '");
            line.AddChar(static_cast<char>(value & 0xFF));
            line.Add("'");
        }
        break;
    case kind_BOOL:
        line.AddDecimal(value & 0xFF);
        break;
    case kind_STATUS:
        line.AddDecimal(value & 0xFFFFFFFFu);
        break;
    default:
        line.AddDecimal(value);
        break;
    }
}

} // namespace

bool Tracing() {
    if (traced < 0)
        traced = TraceAsked() ? 1 : 0;
    return traced == 1;
}

void TraceCall(const Procedure &procedure, const CallFrame &frame) {
    Line line;
    line.Add("trace: ");
    line.Add(procedure.name);
    line.Add("(");
    if (procedure.first != kind_NONE)
        AddValue(line, procedure.first, ArgumentOf(frame, 0));
    if (procedure.second != kind_NONE) {
        line.Add(", ");
        AddValue(line, procedure.second, ArgumentOf(frame, 1));
    }
    line.Add(")");
    switch (procedure.result) {
    case kind_VOID:
        break;
    case kind_RESULT: {
        // The value and the error flag: in RAX and DL, or at the address
        // that RAX gives back.
        uint64_t value = frame.resultRax, flag = frame.resultRdx;
        if (console_checked_convention.microsoft) {
            const uint64_t *result = reinterpret_cast<const uint64_t *>(frame.resultRax);
            value = result[0];
            flag = result[1];
        }
        line.Add(" = ");
        line.AddSigned(static_cast<int64_t>(value));
        line.Add(", errorFlag ");
        line.AddDecimal(flag & 0xFF);
        break;
    }
    default:
        line.Add(" = ");
        AddValue(line, procedure.result, frame.resultRax);
        if (procedure.second == kind_BUFFER && procedure.result == kind_COUNT) {
            // GetLine: the line it kept.
            line.Add(" ");
            const char *buffer = reinterpret_cast<const char *>(ArgumentOf(frame, 1));
            if (ArgumentOf(frame, 0) != 0)
                line.AddQuoted(buffer, frame.resultRax, shownBytes);
        }
        break;
    }
    line.Write();
}

void TraceExit(const CallFrame &frame, uint32_t status) {
    (void)frame;
    Line line;
    line.Add("trace: ExitProcess(");
    line.AddDecimal(status);
    line.Add(")");
    line.Write();
}

} // namespace console_checked
