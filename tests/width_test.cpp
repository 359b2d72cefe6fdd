// The columns a code point takes on a terminal: the stand-in's own table of
// Unicode properties, read at the edges of its ranges.
#include "width.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct Case {
    uint32_t codePoint;
    unsigned columns;
    const char *what;
};

const Case cases[] = {
    // Controls draw nothing of their own; the printable characters round them take one.
    {0x0000, 0, "NUL, the first code point"},
    {0x001F, 0, "the last C0 control"},
    {0x0020, 1, "space"},
    {0x0041, 1, "A"},
    {0x007E, 1, "~"},
    {0x007F, 0, "DEL"},
    {0x0080, 0, "the first C1 control"},
    {0x009F, 0, "the last C1 control"},
    {0x00A0, 1, "no-break space"},
    {0x00E9, 1, "e with acute"},
    {0x00AD, 1, "soft hyphen, a format character that is drawn"},
    // Combining marks and format characters take none.
    {0x02FF, 1, "the letter before the combining diacritics"},
    {0x0300, 0, "combining grave, the first combining diacritic"},
    {0x0301, 0, "combining acute"},
    {0x036F, 0, "the last combining diacritic"},
    {0x0370, 1, "the Greek letter after them"},
    {0x20DD, 0, "combining enclosing circle (Me)"},
    {0x0600, 1, "Arabic number sign, drawn over the digits after it"},
    {0x200A, 1, "hair space"},
    {0x200B, 0, "zero width space"},
    {0x200F, 0, "right-to-left mark"},
    {0x2010, 1, "hyphen"},
    {0x2060, 0, "word joiner"},
    {0x2064, 0, "invisible plus"},
    {0xFEFF, 0, "zero width no-break space"},
    {0xE0001, 0, "language tag"},
    {0xE0100, 0, "the first variation selector of plane 14"},
    {0xE01EF, 0, "the last variation selector of plane 14, the table's last entry"},
    {0xE01F0, 1, "the code point after it"},
    // Hangul: leading jamo and syllables are wide; the vowel and final jamo join them.
    {0x1100, 2, "the first leading jamo"},
    {0x115F, 2, "the leading jamo filler"},
    {0x1160, 0, "the vowel jamo filler"},
    {0x11FF, 0, "the last final jamo"},
    {0x1200, 1, "the Ethiopic syllable after them"},
    {0xD7B0, 0, "the first vowel jamo of extended-B"},
    {0xD7FB, 0, "the last final jamo of extended-B"},
    {0xAC00, 2, "the first Hangul syllable"},
    {0xD7A3, 2, "the last Hangul syllable"},
    {0xD7A4, 1, "the unassigned code point after them"},
    // East Asian Wide and Fullwidth.
    {0x2E80, 2, "the first CJK radical"},
    {0x3000, 2, "ideographic space"},
    {0x302A, 0, "ideographic level tone mark, a combining mark among wide characters"},
    {0x302E, 2, "the Hangul tone mark after those marks"},
    {0x4E00, 2, "the first CJK ideograph"},
    {0x65E5, 2, "CJK ideograph sun"},
    {0xA48C, 2, "the last Yi syllable"},
    {0xA48D, 1, "the unassigned code point after it"},
    {0xFF01, 2, "the first fullwidth form"},
    {0xFF21, 2, "fullwidth A"},
    {0xFF60, 2, "the last fullwidth form"},
    {0xFF61, 1, "the first halfwidth form"},
    {0x20000, 2, "the first ideograph of plane 2"},
    {0x2A6E0, 2, "an unassigned code point of plane 2"},
    {0x3FFFD, 2, "the last wide code point of plane 3"},
    {0x3FFFE, 1, "a noncharacter of plane 3"},
    // Emoji drawn as emoji by default.
    {0x1F300, 2, "cyclone, the first emoji of its block"},
    {0x1F600, 2, "grinning face"},
    {0x1F64F, 2, "folded hands, the last emoticon"},
    {0x1F650, 1, "an ornamental dingbat, drawn as text"},
    {0x1F90B, 1, "a symbol before the supplemental emoji"},
    {0x1F90C, 2, "pinched fingers"},
    {0x1F9FF, 2, "nazar amulet"},
    // Unassigned, private use, and values that are no characters.
    {0x0378, 1, "an unassigned code point"},
    {0xE000, 1, "the first private-use code point"},
    {0xD800, 1, "a surrogate"},
    {0x10FFFF, 1, "the last code point"},
    {0x110000, 1, "the first value above the code points"},
    {0xFFFFFFFF, 1, "the largest value"},
};

TEST(CharacterColumns, AtTheEdgesOfTheRanges) {
    for (const Case &c : cases) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c.codePoint));
        EXPECT_EQ(console_stand_in::CharacterColumns(c.codePoint), c.columns)
            << name << " (" << c.what << ")";
    }
}

} // namespace
