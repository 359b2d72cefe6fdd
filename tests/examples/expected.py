"""What the example programs (examples/) show, for the tests that type into
them natively and under Wine: their fixed texts, the game's answers, the
converter's forms, the greeting and what the adder in assembly shows,
written down from their descriptions. The two messages of integer input
come from the shared tables (cases.py)."""

from cases import FORMAT, OVERFLOW


def signed(value):
    return b"%+d" % value


# The number-guessing game. The number it picks is not known in advance:
# the tests read it from the game's last answer.

GUESS_INTRO = b"I am thinking of a number from 1 to 100.\r\n0 or an empty line gives up.\r\n"
GUESS_PROMPT = b"guess? "
OUT_OF_RANGE = b"From 1 to 100, please.\r\n"
HIGHER = b"higher\r\n"
LOWER = b"lower\r\n"
# The last answer after giving up (0, an empty line, the end of input),
# with the number it picked.
GAVE_UP = rb"It was \+(\d+)\.\r\n"


def right(guesses):
    """The last answer when the number is found with the `guesses`th
    guess that was in range."""
    return b"Right! Guesses: " + signed(guesses) + b"\r\n"


def answers_to(guesses):
    """The answers to `guesses`, all in range, of which only the last is
    the number: "higher" to a guess below it, "lower" to one above it."""
    number = guesses[-1]
    return [HIGHER if guess < number else LOWER for guess in guesses[:-1]] + [right(len(guesses))]


# The number converter

CONVERT_INTRO = b"Type integers to convert; 0 or an empty line ends.\r\n"
CONVERT_PROMPT = b"number? "
BYE = b"Bye.\r\n"


def conversion(value):
    """The decimal and the 2-, 4-, 8- and 16-digit hexadecimal forms."""
    bits = value & 0xFFFFFFFFFFFFFFFF
    return (b"  decimal        %+d\r\n" % value +
            b"  hex,  8 bits   %02X\r\n" % (bits & 0xFF) +
            b"  hex, 16 bits   %04X\r\n" % (bits & 0xFFFF) +
            b"  hex, 32 bits   %08X\r\n" % (bits & 0xFFFFFFFF) +
            b"  hex, 64 bits   %016X\r\n" % bits)


# The program with no C runtime

def greeting(name, city, echo=False):
    """What greet shows when the two lines typed are `name` and `city`:
    each cut to the 7 bytes that its buffer of 8 holds. With `echo`
    the typed lines show, as on a terminal."""
    shown_name = name + b"\r\n" if echo else b""
    shown_city = city + b"\r\n" if echo else b""
    return (b"Hello! What is your name? " + shown_name +
            b"Nice to meet you, " + name[:7] + b".\r\n" +
            b"Kept " + signed(len(name[:7])) + b" bytes; there is room for +7.\r\n" +
            b"Where do you live? " + shown_city + city[:7] + b" is a fine place.\r\n")


# The program in assembly (Windows only)

def addition(first, second, echo):
    """What sum shows when the lines typed for its first and its second
    integer are `first` and `second`: lists of (line, what it reads as),
    where every entry but the last is FORMAT or OVERFLOW and is asked
    again. With `echo` the typed lines show, as on a console."""
    shown = b"Two integers to add.\r\n"
    total = 0
    for prompt, entries in ((b"first? ", first), (b"second? ", second)):
        for line, meaning in entries:
            shown += prompt + (line + b"\r\n" if echo else b"")
            if meaning in (FORMAT, OVERFLOW):
                shown += meaning
            else:
                total += meaning
    if -2**63 <= total < 2**63:
        return shown + b"sum: " + signed(total) + b"\r\n"
    return shown + b"The sum is out of range.\r\n"


# The interactive program in assembly (lucky.nasm, lucky_masm.asm)

LUCKY_NAME_PROMPT = b"Your name? "
LUCKY_INTRO = b"Integers, each with a roll of the die; 0 or an empty line ends.\r\n"
LUCKY_PROMPT = b"number? "
# The name's buffer holds 16 bytes, its NUL included.
LUCKY_NAME_KEPT = 15


def die_rolls():
    """The rolls RandomBelow(6) + 1 of a generator that was never seeded:
    its state is 1 at load and steps to state * 214013 + 2531011 modulo
    2**64; each value is the new state rotated right by 8 bits."""
    state = 1
    while True:
        state = (state * 214013 + 2531011) % 2**64
        yield ((state >> 8) | (state << 56)) % 2**64 % 6 + 1


def lucky(name, entries, echo=False):
    """What lucky shows when the line typed for the name is `name` and the
    lines typed at its prompt are `entries`: (line, what it reads as),
    where that is FORMAT, OVERFLOW, a non-zero integer, or 0 (0, an empty
    line or the end of input), which ends the program. With `echo` the
    typed lines show, as on a console."""
    def typed(line):
        return line + b"\r\n" if echo else b""

    kept = name[:LUCKY_NAME_KEPT]
    shown = (LUCKY_NAME_PROMPT + typed(name) + b"Hello, " + kept + b"! Your name is " +
             signed(len(kept)) + b" bytes long.\r\n" + LUCKY_INTRO)
    rolls = die_rolls()
    for line, meaning in entries:
        shown += LUCKY_PROMPT + typed(line)
        if isinstance(meaning, bytes):
            shown += meaning
        elif meaning == 0:
            break
        else:
            shown += (signed(meaning) + b" = %016X" % (meaning % 2**64) + b", die " +
                      signed(next(rolls)) + b"\r\n")
    return shown + b"Bye, " + kept + b".\r\n"


# A run of lucky on pipes, the same for the Windows build under Wine (with
# the stream services) and for the Windows program built natively with
# console-ms-abi: the name, the entries typed at the prompt, and the bytes
# typed (the name's line ends in CR LF, as a Windows program may get it).
LUCKY_PIPED_NAME = b"Ada"
LUCKY_PIPED_ENTRIES = [(b"16", 16), (b"x", FORMAT), (b"0", 0)]
LUCKY_PIPED_TYPED = (LUCKY_PIPED_NAME + b"\r\n" +
                     b"".join(line + b"\n" for line, _ in LUCKY_PIPED_ENTRIES))
