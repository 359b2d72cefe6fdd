"""What the example programs (examples/) show, for the tests that type into
them natively and under Wine: the game, the converter, the greeting and
the adder in assembly as they should behave, written down from their
descriptions."""

FORMAT = b" <invalid signed integer format>\r\n"
OVERFLOW = b" <64-bit signed integer overflow>\r\n"
END = object()  # end of input, where a typed line would be


def signed(value):
    return b"%+d" % value


# The number-guessing game

GUESS_INTRO = b"I am thinking of a number from 1 to 100.\r\n0 or an empty line gives up.\r\n"
GUESS_PROMPT = b"guess? "
OUT_OF_RANGE = b"From 1 to 100, please.\r\n"


def game(target, entries, echo):
    """What the game shows when it picked `target` and `entries` are typed:
    (typed line, what it reads as: a number, FORMAT or OVERFLOW), or END.
    With `echo` the typed lines show, as on a terminal."""
    shown = GUESS_INTRO
    guesses = 0
    for entry in entries:
        shown += GUESS_PROMPT
        if entry is END:
            return shown + b"It was " + signed(target) + b".\r\n"
        line, meaning = entry
        if echo:
            shown += line + b"\r\n"
        if meaning in (FORMAT, OVERFLOW):
            shown += meaning
        elif meaning == 0:
            return shown + b"It was " + signed(target) + b".\r\n"
        elif not 1 <= meaning <= 100:
            shown += OUT_OF_RANGE
        else:
            guesses += 1
            if meaning == target:
                return shown + b"Right! Guesses: " + signed(guesses) + b"\r\n"
            shown += b"higher\r\n" if meaning < target else b"lower\r\n"
    return shown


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
