// The POSIX line editor's core with no terminal: the keys a terminal sends,
// read by the key decoder and applied to the line, checked against the
// line (and the cursor) they should leave. The table of editing keys is the
// one the terminal tests type (shared/editing_keys.py).
#include "editor_limits.h"
#include "history.h"
#include "keys.h"
#include "line_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace console_stand_in;

struct Row {
    const char *name;
    std::vector<std::string> history;
    std::vector<std::string> keys;
    const char *line;
};

const Row table[] = {
#include "editing_table.inc"
};

// The terminal's usual editing characters: DEL, Ctrl+U, Ctrl+W.
const EditingCharacters usual = {0x7F, 0x15, 0x17};

unsigned char storage[lineCapacity];

struct Typed {
    std::string text;
    DWORD cursor;
    bool entered; // Enter ended the line
};

void Take(LineState &line, const KeyEvent &event, bool *entered) {
    if (*entered || event.kind == KeyEvent::Nothing)
        return;
    if (event.kind == KeyEvent::Special) {
        ApplyKey(line, event.key);
        return;
    }
    if (event.character == '\r') {
        *entered = true;
        return;
    }
    const Key key = CharacterKey(event.character, usual);
    if (key == Key::Unknown)
        InsertByte(line, event.character);
    else
        ApplyKey(line, key);
}

// Each key's bytes, with a pause after it (a lone Esc is the Esc key), on a
// line of room `room`, after the lines of `history` were entered.
Typed Type(const std::vector<std::string> &history, const std::vector<std::string> &keys,
           DWORD room = lineCapacity) {
    HistoryClear();
    for (const std::string &entered : history)
        HistoryAdd(reinterpret_cast<const unsigned char *>(entered.data()),
                   static_cast<DWORD>(entered.size()));
    LineState line;
    StartLine(line, storage, room);
    KeyDecoder decoder;
    bool entered = false;
    for (const std::string &key : keys) {
        for (const char byte : key) {
            Take(line, decoder.Feed(static_cast<unsigned char>(byte)), &entered);
            unsigned char held = 0;
            while (decoder.TakeHeld(&held))
                Take(line, decoder.Feed(held), &entered);
        }
        Take(line, decoder.TimedOut(), &entered);
    }
    return {std::string(reinterpret_cast<const char *>(line.text), line.length), line.cursor,
            entered};
}

TEST(LineCore, EveryRowOfTheTableOfEditingKeys) {
    for (const Row &row : table) {
        const Typed typed = Type(row.history, row.keys);
        EXPECT_EQ(typed.text, row.line) << row.name;
        EXPECT_TRUE(typed.entered) << row.name;
    }
}

const std::string left = "\x1b[D", right = "\x1b[C", home = "\x1b[H", end = "\x1b[F",
                  del = "\x1b[3~", insert = "\x1b[2~", backspace = "\x7f", mark = "\xcc\x81",
                  wide = "\xe6\x97\xa5";

TEST(LineCore, TheCursorStopsOnlyBetweenWholeCharacters) {
    const struct {
        const char *what;
        std::vector<std::string> keys;
        std::string text;
        DWORD cursor;
    } cases[] = {
        {"Left over a character and its mark", {"ae" + mark, left}, "ae" + mark, 1},
        {"Right over a character and its mark",
         {"ae" + mark + "b", home, right, right},
         "ae" + mark + "b",
         4},
        {"Backspace erases a character with its marks", {"ae" + mark + mark, backspace}, "a", 1},
        {"Delete erases a character with its marks", {"e" + mark + "b", home, del}, "b", 0},
        {"marks with no character before them are one character",
         {mark + mark + "a", home, right},
         mark + mark + "a",
         4},
        {"a character typed before them makes them its marks",
         {mark + "a", home, "X"},
         "X" + mark + "a",
         3},
        {"and Backspace then erases it with them", {mark + "a", home, "X", backspace}, "a", 0},
        {"a wide character moves as one",
         {"a" + wide + "b", left, left, "X"},
         "aX" + wide + "b",
         2},
        {"overwrite replaces a whole character", {wide + "b", home, insert, "X"}, "Xb", 1},
        {"overwrite at the end appends", {"ab", insert, "cd"}, "abcd", 4},
        {"Ctrl+W erases the word before the cursor and its spaces",
         {"one two  ", "\x17"},
         "one ",
         4},
        {"Ctrl+U clears the line", {"one two", left, "\x15"}, "", 0},
        {"Ctrl+End from the middle", {"abcdef", left, left, left, "\x1b[1;5F"}, "abc", 3},
    };
    for (const auto &c : cases) {
        const Typed typed = Type({}, c.keys);
        EXPECT_EQ(typed.text, c.text) << c.what;
        EXPECT_EQ(typed.cursor, c.cursor) << c.what;
    }
}

TEST(LineCore, TheLineHoldsWhatItsRoomAllows) {
    // The editor's own limit, whatever room the read offers.
    const Typed longest = Type({}, {std::string(lineCapacity + 1, 'x')}, lineCapacity + 100);
    EXPECT_EQ(longest.text.size(), 65535u) << "the editor's line limit";
    // A small room: keys beyond it are dropped; a recalled line is cut.
    EXPECT_EQ(Type({}, {"abcdef"}, 4).text, "abcd");
    EXPECT_EQ(Type({"abcdef"}, {"\x1b[A"}, 4).text, "abcd");
    // A full line still takes the editing keys.
    EXPECT_EQ(Type({}, {"abcd", left, backspace, "X"}, 4).text, "abXd");
}

TEST(LineCore, ReportsWhatChanged) {
    LineState line;
    StartLine(line, storage, 80);
    const auto type = [&](const std::string &bytes) {
        Change change = {};
        for (const char byte : bytes)
            change = InsertByte(line, static_cast<unsigned char>(byte));
        return change;
    };
    Change change = type("ab");
    EXPECT_TRUE(change.text && change.appended && change.from == 1) << "typed at the end";
    change = type(mark);
    EXPECT_TRUE(change.text && change.appended && change.from == 1)
        << "a mark: from the character it is drawn on";
    change = ApplyKey(line, Key::Left);
    EXPECT_FALSE(change.text) << "a cursor move";
    change = type("X");
    EXPECT_TRUE(change.text && !change.appended && change.from == 1) << "typed in the middle";
    change = ApplyKey(line, Key::Home);
    change = ApplyKey(line, Key::Delete);
    EXPECT_TRUE(change.text && !change.appended && change.from == 0) << "erased at the start";
}

} // namespace
