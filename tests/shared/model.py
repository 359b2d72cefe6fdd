"""What the console operations should give for input on a pipe, worked out
the plain way (Python integers, byte slices) rather than as the library
does it, so that generated inputs can be checked without a table."""

from cases import FORMAT, INTEGER_CAPACITY, OVERFLOW


def kept_lines(data, capacity, reads):
    """The texts that `reads` line reads of `capacity` keep from `data`.

    On a pipe a line ends at its LF; a CR just before the LF belongs to the
    line break. A line keeps at most capacity - 1 characters, the rest of it
    being discarded; a last line with no LF is kept as it stands, cut the
    same way. Once the input has ended every read keeps nothing."""
    texts = []
    rest = data
    for _ in range(reads):
        if not rest:
            texts.append(b"")
            continue
        end = rest.find(b"\n")
        if end < 0:
            line, rest = rest, b""
        else:
            line, rest = rest[:end], rest[end + 1:]
            if line.endswith(b"\r"):
                line = line[:-1]
        texts.append(line[:max(capacity - 1, 0)])
    return texts


def scan_integer(text):
    """(value, message) for a line's kept text: blanks and tabs skipped, one
    sign, then digits up to the first other byte (a NUL included)."""
    if not text:
        return 0, b""
    i = 0
    while i < len(text) and text[i] in b" \t":
        i += 1
    if i == len(text):
        return 0, b""
    negative = text[i:i + 1] == b"-"
    if text[i:i + 1] in (b"-", b"+"):
        i += 1
    end = i
    while end < len(text) and text[end] in b"0123456789":
        end += 1
    if end == i:
        return 0, FORMAT
    value = int(text[i:end]) * (-1 if negative else 1)
    if not -2**63 <= value < 2**63:
        return 0, OVERFLOW
    return value, b""


def integer_output(data, reads):
    """The bytes the console driver writes for `reads` "int" commands."""
    out = b""
    for text in kept_lines(data, INTEGER_CAPACITY, reads):
        value, message = scan_integer(text)
        flag = b"error" if message else b"ok"
        out += message + b"int %+d %s\r\n" % (value, flag)
    return out


def bytes_output(data, capacity, reads):
    """The bytes the console driver writes for `reads` "bytes:capacity"
    commands."""
    return b"".join(b"bytes %+d %s\r\n" % (len(text), text.hex().upper().encode())
                    for text in kept_lines(data, capacity, reads))
