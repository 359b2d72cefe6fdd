"""What the example programs (examples/) show, for the tests that type into
them natively and under Wine: the game, the converter and the greeting as
they should behave, written down from their descriptions."""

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
    each cut to the 7 characters that its buffer of 8 holds. With `echo`
    the typed lines show, as on a terminal."""
    shown_name = name + b"\r\n" if echo else b""
    shown_city = city + b"\r\n" if echo else b""
    return (b"Hello! What is your name? " + shown_name +
            b"Nice to meet you, " + name[:7] + b".\r\n" +
            b"Kept " + signed(len(name[:7])) + b" characters; there is room for +7.\r\n" +
            b"Where do you live? " + shown_city + city[:7] + b" is a fine place.\r\n")
