// The columns a character takes on a terminal, from the project's own table
// of Unicode properties (width_table.inc), so that the line editor counts
// as the terminal draws whatever the C library's locale says.
#ifndef CONSOLE_WIDTH_H
#define CONSOLE_WIDTH_H

#include <stdint.h>

namespace console_stand_in {

// The columns `codePoint` takes:
//   0  combining marks (general categories Mn and Me), which draw on the
//      character before them; format characters (Cf: U+200B..U+200F,
//      U+2060..U+2064, U+FEFF ...) but for the soft hyphen U+00AD and the
//      marks drawn over the digits after them (U+0600 ...); the Hangul
//      vowel and final jamo (U+1160..U+11FF, U+D7B0..U+D7FB) that join the
//      jamo before them; and the controls C0, DEL and C1 (U+0000..U+001F,
//      U+007F..U+009F), which draw nothing of their own: the editor shows
//      those in a form of its own;
//   2  East Asian Wide and Fullwidth characters (CJK ideographs, Hangul
//      syllables, fullwidth forms) and the emoji drawn as emoji by default
//      (U+1F600 ...);
//   1  everything else: the other printable characters, unassigned and
//      private-use code points, and the values that are no characters
//      (surrogates, above U+10FFFF).
unsigned CharacterColumns(uint32_t codePoint);

} // namespace console_stand_in

#endif
