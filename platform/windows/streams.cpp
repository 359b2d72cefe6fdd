// Console services for a program whose standard input or output may be a
// pipe or a file as well as a console. A handle that is a console (its
// mode can be read) goes to the console service itself, unchanged. Any
// other is a byte stream: output is written with WriteFile, all of it;
// input is read with ReadFile through the console's line discipline, and
// its input mode is only a value. A reader of the output that has gone
// away ends the process, as on POSIX.
//
// These are the stream services declared in console_kernel.h; the library
// built for console::streams calls them by their own names, and they call
// the console's own services as any program does.
#include "console_kernel.h"

#include "broken_pipe.h"
#include "line_discipline.h"

#ifdef CONSOLE_STREAM_SERVICES
#error                                                                                             \
    "the stream services call the console's own services: build them without CONSOLE_STREAM_SERVICES"
#endif

namespace {

// Whether a handle is a console, found once for each handle.
struct ConsoleCheck {
    HANDLE handle = nullptr;
    bool known = false;
    bool console = false;

    bool IsConsole(HANDLE h) {
        if (!known || handle != h) {
            DWORD mode;
            handle = h;
            console = GetConsoleMode(h, &mode) != 0;
            known = true;
        }
        return console;
    }
};

ConsoleCheck output;
ConsoleCheck input;

// Standard input when it is a pipe or a file. A read of 0 bytes is the
// end of input, as the C runtimes take it, and so is a pipe's writer that
// has gone away.
struct FileInput {
    static HANDLE handle;

    static int64_t Read(unsigned char *to, DWORD count, DWORD) {
        DWORD n = 0;
        if (ReadFile(handle, to, count, &n, nullptr))
            return n;
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }

    static bool IsTerminal() {
        return false;
    }
};

HANDLE FileInput::handle;

console_lines::LineDiscipline<FileInput> lines;
DWORD streamMode = console_lines::startMode;

// The errors of a write to a pipe whose reader has gone: Windows gives
// ERROR_NO_DATA, Wine ERROR_PIPE_NOT_CONNECTED.
bool ReaderIsGone(DWORD error) {
    return error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED ||
           error == ERROR_BROKEN_PIPE;
}

bool IsStream(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

} // namespace

extern "C" {

BOOL WINAPI StreamWriteConsoleA(HANDLE console, const void *bytes, DWORD count, LPDWORD written,
                                LPVOID reserved) {
    if (output.IsConsole(console))
        return WriteConsoleA(console, bytes, count, written, reserved);
    // No write of 0 bytes: a reader on a pipe would take it for the end.
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    DWORD done = 0;
    BOOL ok = IsStream(console);
    while (ok && done < count) {
        DWORD n = 0;
        if (!WriteFile(console, p + done, count - done, &n, nullptr)) {
            const DWORD error = GetLastError();
            if (ReaderIsGone(error))
                ExitProcess(console_lines::brokenPipeStatus);
            ok = FALSE;
        } else if (n == 0) {
            ok = FALSE;
        }
        done += n;
    }
    if (written != nullptr)
        *written = done;
    return ok;
}

BOOL WINAPI StreamReadConsoleA(HANDLE console, LPVOID bytes, DWORD count, LPDWORD read,
                               LPVOID control) {
    if (input.IsConsole(console))
        return ReadConsoleA(console, bytes, count, read, control);
    if (!IsStream(console)) {
        if (read != nullptr)
            *read = 0;
        return FALSE;
    }
    FileInput::handle = console;
    return lines.ReadConsole(bytes, count, read, streamMode);
}

BOOL WINAPI StreamGetConsoleMode(HANDLE console, LPDWORD mode) {
    if (input.IsConsole(console))
        return GetConsoleMode(console, mode);
    if (!IsStream(console) || mode == nullptr)
        return FALSE;
    *mode = streamMode;
    return TRUE;
}

BOOL WINAPI StreamSetConsoleMode(HANDLE console, DWORD mode) {
    if (input.IsConsole(console))
        return SetConsoleMode(console, mode);
    if (!IsStream(console))
        return FALSE;
    streamMode = mode;
    return TRUE;
}

} // extern "C"
