/* A number-guessing game. The program picks a number from 1 to 100 and
 * answers every guess with "higher" or "lower" until the number is found.
 * 0, an empty line or the end of input gives up and shows the number.
 *
 *   I am thinking of a number from 1 to 100.
 *   0 or an empty line gives up.
 *   guess? 50
 *   lower
 *   guess? 25
 *   Right! Guesses: +2
 */
#include "console.h"

#define LOWEST 1
#define HIGHEST 100

int main(void) {
    /* Without seeding, every game would pick the same number. */
    SeedFromClock();
    const int64_t target = (int64_t)RandomBelow(HIGHEST - LOWEST + 1) + LOWEST;
    int64_t guesses = 0;

    PutText("I am thinking of a number from 1 to 100.");
    PutNewline();
    PutText("0 or an empty line gives up.");
    PutNewline();
    for (;;) {
        PutText("guess? ");
        const Signed64Result guess = GetSigned64();
        if (guess.errorFlag)
            continue; /* GetSigned64 has already said what was wrong */
        /* An empty line gives 0 too, and so does the end of input: without
         * this the game would ask for ever once the input has ended. */
        if (guess.value == 0) {
            PutText("It was ");
            PutSigned64(target);
            PutText(".");
            PutNewline();
            return 0;
        }
        if (guess.value < LOWEST || guess.value > HIGHEST) {
            PutText("From 1 to 100, please.");
            PutNewline();
            continue;
        }
        ++guesses;
        if (guess.value == target) {
            PutText("Right! Guesses: ");
            PutSigned64(guesses);
            PutNewline();
            return 0;
        }
        PutText(guess.value < target ? "higher" : "lower");
        PutNewline();
    }
}
