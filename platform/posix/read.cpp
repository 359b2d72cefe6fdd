// Console input: the shared line discipline over standard input. A
// non-blocking stream is waited for. A terminal is taken only while a read
// waits on it: in line input a line is edited as the console edits it
// (line_editor.cpp), where the editor can draw or nothing is drawn;
// otherwise the terminal reads in the settings of the mode, with its own
// erase keys and, with echo on, its own echo. With line input off the
// keys with no character give nothing.
#include "editor_limits.h"
#include "key_wait.h"
#include "line_editor.h"
#include "stand_in.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace console_stand_in;

namespace {

int64_t ReadStream(unsigned char *to, DWORD count) {
    return Retrying(inputStream.fd, POLLIN, [&] { return read(inputStream.fd, to, count); });
}

// Where the line editor draws: standard input itself when it can be
// written, else the terminal opened for writing (standard input opened
// read-only); -1 when neither can be.
int DrawingDescriptor() {
    static int drawing = -2;
    if (drawing != -2)
        return drawing;
    const int flags = fcntl(inputStream.fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY)
        return drawing = inputStream.fd;
    const char *name = ttyname(inputStream.fd);
    drawing = name != nullptr ? open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
    return drawing;
}

// Keys read one by one with line input off: the characters typed, at most
// `count` of them, as soon as one is there; a key with no character (an
// arrow, a function key) gives nothing, Esc alone gives its byte. 0 when
// the terminal ends.
KeyReader characterKeys;

int64_t ReadCharacters(int input, unsigned char *to, DWORD count) {
    KeyReader &k = characterKeys;
    StartKeys(k, input);
    DWORD n = 0;
    while (n < count) {
        unsigned char held = 0;
        KeyEvent key;
        if (k.keys.TakeHeld(&held)) {
            key = k.keys.Feed(held);
        } else {
            // The first key is waited for; the rest are taken while they
            // are there.
            const int wait = k.keys.InSequence() ? sequenceWaitMs : n == 0 ? -1 : 0;
            const int c = ReadByte(k, wait);
            if (c == endOfKeys && !k.keys.InSequence())
                return n;
            if (c == noKeyInTime && !k.keys.InSequence())
                break;
            key = c < 0 ? k.keys.TimedOut() : k.keys.Feed(static_cast<unsigned char>(c));
        }
        if (key.kind == KeyEvent::Character)
            to[n++] = key.character;
        else if (key.kind == KeyEvent::Special && key.key == Key::Esc)
            to[n++] = 0x1B;
    }
    return n;
}

struct StandardInput {
    // A read in input mode `mode`, which the line discipline chose.
    static int64_t Read(unsigned char *to, DWORD count, DWORD mode) {
        if (!inputStream.isTerminal)
            return ReadStream(to, count);
        static TerminalRead terminal;
        terminal.mode = mode;
        terminal.lineRead = count > 1;
        terminal.canDraw = TerminalCanEdit() && DrawingDescriptor() >= 0;
        if (!BeginTerminalRead(&terminal))
            return -1;
        int64_t r = 0;
        TypedAhead &ahead = terminal.ahead;
        if (!terminal.editing && ahead.at < ahead.length) {
            // Keys typed ahead that a line edited before left: as they are.
            const DWORD rest = ahead.length - ahead.at;
            r = rest < count ? rest : count;
            for (int64_t i = 0; i < r; ++i)
                to[i] = ahead.bytes[ahead.at + i];
            ahead.at += static_cast<DWORD>(r);
        } else if (terminal.editing)
            r = EditLine(inputStream.fd, DrawingDescriptor(), to, count, terminal);
        else if (!(mode & ENABLE_LINE_INPUT))
            r = ReadCharacters(inputStream.fd, to, count);
        else
            r = ReadStream(to, count);
        EndTerminalRead();
        // The echo of Enter starts a new line on the screen.
        if (!terminal.editing && r > 0 && to[r - 1] == '\n' && (mode & ENABLE_ECHO_INPUT) &&
            (terminal.found.c_lflag & ECHO))
            SetOutputColumn(0);
        return r;
    }

    static bool IsTerminal() {
        return inputStream.isTerminal;
    }
};

console_lines::LineDiscipline<StandardInput> lines;

} // namespace

extern "C" BOOL ReadConsoleA(HANDLE console, void *bytes, DWORD count, LPDWORD read, void *) {
    if (console != &inputStream) {
        if (read != nullptr)
            *read = 0;
        return FALSE;
    }
    return lines.ReadConsole(bytes, count, read, inputMode);
}
