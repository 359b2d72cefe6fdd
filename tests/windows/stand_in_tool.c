/* A Windows build tool's stand-in, for a batch file that Wine's cmd runs.
   Copied as NAME.exe into a folder on Wine's PATH, it hands its call to the
   test that serves that folder (stand_in_tools.py) and exits with the
   status of the host tool the test ran for it, after printing what that
   tool printed. Wine runs a host program named .exe too, but without
   waiting for it and with no exit status: cmd would start the linker
   before the assembler had finished, and never see a failure.

   The call goes as a file PID.request in the stand-in's folder: NAME, the
   current folder, then each argument, one a line. The answer is
   PID.output, then PID.status (the status in decimal). */
#include <stdio.h>
#include <string.h>
#include <windows.h>

/* How long a call waits for its answer, in milliseconds. */
#define ANSWER_DEADLINE 120000

static void copy_file_to(FILE *target, const char *path) {
    FILE *source = fopen(path, "rb");
    if (!source)
        return;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, source)) > 0)
        fwrite(buffer, 1, count, target);
    fclose(source);
}

int main(int argc, char **argv) {
    char folder[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, folder, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return 125;
    char *name = strrchr(folder, '\\');
    if (!name)
        return 125;
    *name++ = '\0';
    char *extension = strrchr(name, '.');
    if (extension)
        *extension = '\0';
    char current[MAX_PATH];
    if (GetCurrentDirectoryA(MAX_PATH, current) == 0)
        return 125;

    char written[MAX_PATH + 32], request[MAX_PATH + 32], output[MAX_PATH + 32],
        status_path[MAX_PATH + 32];
    unsigned long id = GetCurrentProcessId();
    snprintf(written, sizeof written, "%s\\%lu.writing", folder, id);
    snprintf(request, sizeof request, "%s\\%lu.request", folder, id);
    snprintf(output, sizeof output, "%s\\%lu.output", folder, id);
    snprintf(status_path, sizeof status_path, "%s\\%lu.status", folder, id);
    FILE *call = fopen(written, "w");
    if (!call)
        return 125;
    fprintf(call, "%s\n%s\n", name, current);
    for (int i = 1; i < argc; ++i)
        fprintf(call, "%s\n", argv[i]);
    fclose(call);
    /* Whole or not at all: the test reads only PID.request. */
    if (!MoveFileA(written, request))
        return 125;

    for (int waited = 0; waited < ANSWER_DEADLINE; waited += 10) {
        FILE *answer = fopen(status_path, "r");
        int status;
        if (answer && fscanf(answer, "%d", &status) == 1) {
            fclose(answer);
            copy_file_to(stdout, output);
            return status;
        }
        if (answer)
            fclose(answer);
        Sleep(10);
    }
    fprintf(stderr, "%s: no answer from the test in %d ms\n", name, ANSWER_DEADLINE);
    return 124;
}
