// Asking the terminal where its cursor is (cursor_question.h).
#include "cursor_question.h"

#include "editor_limits.h"
#include "stand_in.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace console_stand_in {

namespace {

bool silent;     // the terminal did not answer in time
int outstanding; // questions whose answer has not come
int64_t askedAt; // when the last question was asked, in ms

int64_t NowMs() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The digits at `at` (at least one), as a number; `at` moves past them.
bool Number(const unsigned char *bytes, DWORD length, DWORD *at, DWORD *value) {
    const DWORD start = *at;
    *value = 0;
    for (; *at < length && bytes[*at] >= '0' && bytes[*at] <= '9'; ++*at)
        if (*value < 100000)
            *value = *value * 10 + (bytes[*at] - '0');
    return *at > start;
}

// The answer ESC [ row ; column R among `bytes`, taken out of them: the
// row and the column, from 0. (Ctrl+F3 sends the same as an answer with row 1; typed
// while the answer is waited for, it is taken for it.)
bool TakeAnswer(unsigned char *bytes, DWORD *length, DWORD *row, DWORD *column) {
    for (DWORD i = 0; i + 1 < *length; ++i) {
        if (bytes[i] != 0x1B || bytes[i + 1] != '[')
            continue;
        DWORD at = i + 2, answeredRow = 0, answered = 0;
        if (!Number(bytes, *length, &at, &answeredRow) || at == *length || bytes[at++] != ';' ||
            !Number(bytes, *length, &at, &answered) || at == *length || bytes[at++] != 'R' ||
            answeredRow == 0 || answered == 0)
            continue;
        for (DWORD j = at; j < *length; ++j)
            bytes[i + j - at] = bytes[j];
        *length -= at - i;
        *row = answeredRow - 1;
        *column = answered - 1;
        return true;
    }
    return false;
}

// Reads from the terminal until `deadline` or an answer: true with its
// row and column. Other bytes go to `keys`, and no more are read than they
// have room for, so that none is lost: false also when the room is full
// (what is not read stays in the terminal, the answer then comes among the
// keys).
bool AwaitAnswer(KeyReader &keys, int64_t deadline, DWORD *row, DWORD *column) {
    unsigned char got[256];
    const DWORD queueRoom = QueueRoom(keys);
    const DWORD room = queueRoom < sizeof got ? queueRoom : DWORD{sizeof got};
    DWORD length = 0;
    bool answered = false;
    for (;;) {
        if (TakeAnswer(got, &length, row, column)) {
            --outstanding;
            answered = true;
            break;
        }
        const int64_t left = deadline - NowMs();
        if (left <= 0 || length == room)
            break;
        const ssize_t r = ReadTerminal(keys, got + length, room - length, static_cast<int>(left));
        if (r <= 0)
            break;
        length += static_cast<DWORD>(r);
    }
    Queue(keys, got, length); // within the room taken above
    return answered;
}

} // namespace

bool TerminalMayAnswer() {
    return !silent;
}

bool AskCursor(int output, KeyReader &keys, DWORD *row, DWORD *column) {
    static const unsigned char question[] = {0x1B, '[', '6', 'n'};
    DWORD done = 0;
    while (done < sizeof question) {
        const ssize_t r = Retrying(output, POLLOUT, [&] {
            return write(output, question + done, sizeof question - done);
        });
        if (r <= 0)
            return false;
        done += static_cast<DWORD>(r);
    }
    ++outstanding;
    askedAt = NowMs();
    if (AwaitAnswer(keys, askedAt + answerWaitMs, row, column))
        return true;
    if (outstanding > 0)
        silent = true;
    return false;
}

void AnswerAmongKeys() {
    if (outstanding > 0)
        --outstanding;
}

void AwaitAnswers(KeyReader &keys) {
    DWORD row = 0, column = 0;
    while (outstanding > 0 && NowMs() < askedAt + answerDrainMs)
        if (!AwaitAnswer(keys, askedAt + answerDrainMs, &row, &column))
            break;
    outstanding = 0;
}

} // namespace console_stand_in
