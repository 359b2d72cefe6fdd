// Parts of the POSIX stand-in on their own, with no terminal: the decoder
// of the keys a terminal sends, the keys read while the terminal is asked
// where its cursor is (a pipe in place of the terminal), the history of
// typed lines, and the column that written text leaves a terminal's cursor
// in.
#include "column.h"
#include "cursor_question.h"
#include "editor_limits.h"
#include "history.h"
#include "key_wait.h"
#include "keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using console_stand_in::ColumnTracker;
using console_stand_in::Key;
using console_stand_in::KeyDecoder;
using console_stand_in::KeyEvent;

// What the decoder makes of `bytes`, one entry a key: a character as
// itself, a key by its number as "<n>", Unknown as "<0>". "." marks a
// pause longer than the wait for the rest of a sequence.
std::string Decode(const std::string &bytes) {
    KeyDecoder decoder;
    std::string keys;
    auto take = [&](const KeyEvent &event) {
        if (event.kind == KeyEvent::Character)
            keys += static_cast<char>(event.character);
        else if (event.kind == KeyEvent::Special)
            keys += "<" + std::to_string(static_cast<int>(event.key)) + ">";
    };
    for (const char byte : bytes) {
        if (byte == '.') {
            take(decoder.TimedOut());
            continue;
        }
        take(decoder.Feed(static_cast<unsigned char>(byte)));
        unsigned char held = 0;
        while (decoder.TakeHeld(&held))
            take(decoder.Feed(held));
    }
    take(decoder.TimedOut());
    return keys;
}

std::string K(Key key) {
    return "<" + std::to_string(static_cast<int>(key)) + ">";
}

TEST(KeyDecoder, ReadsEachSequenceWholeAndKnowsTheEditingKeys) {
    const std::string unknown = K(Key::Unknown);
    const struct {
        const char *what;
        std::string bytes;
        std::string keys;
    } cases[] = {
        {"plain text", "ab c", "ab c"},
        {"cursor keys", "\x1b[D\x1b[C\x1b[A\x1b[B",
         K(Key::Left) + K(Key::Right) + K(Key::Up) + K(Key::Down)},
        {"application cursor keys", "\x1bOD\x1bOH\x1bOF",
         K(Key::Left) + K(Key::Home) + K(Key::End)},
        {"Ctrl with the arrows", "\x1b[1;5D\x1b[1;5C", K(Key::WordLeft) + K(Key::WordRight)},
        {"Ctrl+Home and Ctrl+End", "\x1b[1;5H\x1b[1;5F",
         K(Key::DeleteToStart) + K(Key::DeleteToEnd)},
        {"the ESC [ n ~ keys", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~\x1b[19~",
         K(Key::Home) + K(Key::Insert) + K(Key::Delete) + K(Key::End) + K(Key::PageUp) +
             K(Key::PageDown) + K(Key::Home) + K(Key::End) + K(Key::F8)},
        {"CSI with parameters and intermediates", "a\x1b[99;9Zb\x1b[1 qc\x1b[?25hd",
         "a" + unknown + "b" + unknown + "c" + unknown + "d"},
        {"parameters too long for the buffer", "\x1b[1;2;3;4;5;6;7;8;9;10~x", unknown + "x"},
        {"SS3 function key", "\x1bOPx", unknown + "x"},
        {"the Linux console's F1 to F5", "abc\x1b[[AX\x1b[[E", "abc" + unknown + "X" + unknown},
        {"OSC up to BEL",
         "a\x1b]0;title\x07"
         "b",
         "a" + unknown + "b"},
        {"OSC and DCS up to ESC \\", "a\x1b]8;;x\x1b\\b\x1bPq#0\x1b\\c",
         "a" + unknown + "b" + unknown + "c"},
        {"a string cut short by another sequence", "\x1b]0;t\x1b[Dx", K(Key::Left) + "x"},
        {"X10 mouse report and its three bytes", "a\x1b[M !!b", "a" + unknown + "b"},
        {"SGR mouse report", "a\x1b[<0;12;5Mb", "a" + unknown + "b"},
        {"ESC ESC: Alt with a cursor key", "a\x1b\x1b[Ab", "a" + unknown + "b"},
        {"Alt with a letter", "\x1bxy", unknown + "y"},
        {"the terminal's answer to where its cursor is", "a\x1b[12;40Rb",
         "a" + K(Key::CursorReport) + "b"},
        {"a lone Esc, told by the pause after it", "a\x1b.b", "a" + K(Key::Esc) + "b"},
        {"Esc twice, then a pause", "\x1b\x1b.", K(Key::Esc)},
        {"Esc, then Enter", "\x1b\r", K(Key::Esc) + "\r"},
        {"a sequence cut short by a pause", "\x1b[1.x", unknown + "x"},
        {"a control character inside a sequence counts as typed", "\x1b[1\rx", "\rx"},
        {"NUL and other control characters are characters", std::string("a\0b\x01", 4),
         std::string("a\0b\x01", 4)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
}

// `count` letters from `first` on, over and over, so that a key lost or
// out of place shows.
std::string Letters(char first, DWORD count) {
    std::string letters;
    for (DWORD i = 0; i < count; ++i)
        letters += static_cast<char>(first + static_cast<char>(i % 26));
    return letters;
}

// Keys read from the terminal while its answer is awaited go after those
// still to be taken, and never more of them than there is room for, in the
// queue and in what the read leaves for the next one: the rest stay in the
// terminal, so that none is lost.
TEST(KeyReader, KeysReadWhileTheCursorIsAskedAreKeptInOrder) {
    const std::string answer = "\x1b[3;7R";
    const struct {
        const char *what;
        DWORD ahead;  // keys typed ahead of the read, not taken yet
        DWORD after;  // of those, in lines after the one being read
        DWORD queued; // keys read while an earlier answer was awaited
        DWORD taken;  // of those, taken since
        DWORD typed;  // keys in the terminal before the answer
        bool answered;
    } cases[] = {
        {"room once the keys taken are let go", 0, 0, 300, 100, 250, true},
        {"no room: the keys and the answer stay in the terminal", 0, 0, 512, 0, 100, false},
        {"keys typed ahead fill what a read leaves to the next", 4000, 0, 0, 0, 200, false},
        {"so do lines typed ahead after the one read", 4000, 3990, 0, 0, 200, false},
    };
    for (const auto &c : cases) {
        int input[2], output[2];
        ASSERT_EQ(pipe(input), 0);
        ASSERT_EQ(pipe(output), 0);
        console_stand_in::KeyReader k;
        console_stand_in::StartKeys(k, input[0]);
        const std::string ahead = Letters('0', c.ahead), earlier = Letters('a', c.queued),
                          typed = Letters('A', c.typed);
        k.ahead = reinterpret_cast<const unsigned char *>(ahead.data());
        k.aheadLength = c.ahead - c.after;
        k.aheadAfter = c.after;
        ASSERT_TRUE(console_stand_in::Queue(
            k, reinterpret_cast<const unsigned char *>(earlier.data()), c.queued));
        for (DWORD i = 0; i < c.taken; ++i)
            console_stand_in::ReadByte(k, 0);
        const std::string terminal = typed + answer;
        ASSERT_EQ(write(input[1], terminal.data(), terminal.size()),
                  static_cast<ssize_t>(terminal.size()));
        DWORD row = 0, column = 0;
        EXPECT_EQ(console_stand_in::AskCursor(output[1], k, &row, &column), c.answered) << c.what;
        EXPECT_LE(k.aheadLength - k.aheadAt + k.aheadAfter + k.queuedLength - k.queuedAt,
                  console_stand_in::keptKeysBytes)
            << c.what;
        if (c.answered) {
            EXPECT_EQ(row, 2u) << c.what;
            EXPECT_EQ(column, 6u) << c.what;
        }
        std::string keys;
        for (int b; (b = console_stand_in::ReadByte(k, 0)) >= 0;)
            keys += static_cast<char>(b);
        // The lines after the one read are the later reads', not these keys.
        EXPECT_EQ(keys, ahead.substr(0, c.ahead - c.after) + earlier.substr(c.taken) + typed +
                            (c.answered ? "" : answer))
            << c.what;
        for (const int fd : {input[0], input[1], output[0], output[1]})
            close(fd);
    }
}

std::vector<std::string> History() {
    std::vector<std::string> lines;
    for (DWORD i = 0; i < console_stand_in::HistoryCount(); ++i) {
        DWORD length = 0;
        const unsigned char *line = console_stand_in::HistoryLine(i, &length);
        lines.emplace_back(reinterpret_cast<const char *>(line), length);
    }
    return lines;
}

void Add(const std::string &line) {
    console_stand_in::HistoryAdd(reinterpret_cast<const unsigned char *>(line.data()),
                                 static_cast<DWORD>(line.size()));
}

TEST(History, KeepsLinesInOrderSkippingEmptyLinesAndRepeats) {
    const struct {
        const char *what;
        std::vector<std::string> added;
        std::vector<std::string> kept;
    } cases[] = {
        {"in order", {"one", "two", "three"}, {"one", "two", "three"}},
        {"an empty line is never kept", {"one", "", "two"}, {"one", "two"}},
        {"a repeat of the newest is kept once",
         {"one", "one", "two", "one"},
         {"one", "two", "one"}},
    };
    for (const auto &c : cases) {
        console_stand_in::HistoryClear();
        for (const auto &line : c.added)
            Add(line);
        EXPECT_EQ(History(), c.kept) << c.what;
    }
}

TEST(History, HoldsAtMostItsLinesAndBytesGivingUpTheOldestFirst) {
    const DWORD lines = console_stand_in::historyLines;
    const DWORD bytes = console_stand_in::historyBytes;

    console_stand_in::HistoryClear();
    for (DWORD i = 0; i <= lines; ++i)
        Add("line " + std::to_string(i));
    std::vector<std::string> kept = History();
    ASSERT_EQ(kept.size(), lines) << "one line more than it holds";
    EXPECT_EQ(kept.front(), "line 1");
    EXPECT_EQ(kept.back(), "line " + std::to_string(lines));

    // Four lines of a quarter of the storage fill it; a fifth pushes the
    // first out.
    console_stand_in::HistoryClear();
    for (char c = 'a'; c <= 'e'; ++c)
        Add(std::string(bytes / 4, c));
    kept = History();
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept.front()[0], 'b');

    // A line of the whole storage fits; one byte more is never kept.
    console_stand_in::HistoryClear();
    Add("short");
    Add(std::string(bytes, 'x'));
    EXPECT_EQ(History().size(), 1u) << "a line of the whole storage";
    Add(std::string(bytes + 1, 'y'));
    EXPECT_EQ(History().back()[0], 'x') << "a line longer than the storage";
}

TEST(ColumnTracker, FollowsTheCursorAsATerminalMovesIt) {
    const struct {
        const char *what;
        std::string text;
        DWORD column;
    } cases[] = {
        {"ASCII", "Name? ", 6},
        {"UTF-8: a character takes one column, whatever its bytes", "caf\xc3\xa9> ", 6},
        {"wide characters take two", "\xe6\x97\xa5\xe6\x9c\xac> ", 6},
        {"a combining mark takes none", "e\xcc\x81> ", 3},
        {"emoji", "\xf0\x9f\x98\x80", 2},
        {"tab to the next stop", "ab\tc", 9},
        {"CR and LF go to the start", "abc\r\ndef", 3},
        {"backspace goes back one", "abc\b", 2},
        {"escape sequences take none", "\x1b[1;31mred\x1b[0m", 3},
        {"a character split across writes", "\xc3|\xa9x", 2},
    };
    for (const auto &c : cases) {
        ColumnTracker tracker;
        // "|" splits the text into two writes.
        const std::string::size_type split = c.text.find('|');
        if (split == std::string::npos) {
            tracker.Follow(reinterpret_cast<const unsigned char *>(c.text.data()),
                           static_cast<DWORD>(c.text.size()));
        } else {
            tracker.Follow(reinterpret_cast<const unsigned char *>(c.text.data()),
                           static_cast<DWORD>(split));
            tracker.Follow(reinterpret_cast<const unsigned char *>(c.text.data()) + split + 1,
                           static_cast<DWORD>(c.text.size() - split - 1));
        }
        EXPECT_EQ(tracker.column, c.column) << c.what;
    }
}

} // namespace
