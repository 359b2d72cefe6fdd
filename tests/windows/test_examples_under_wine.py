"""The Windows builds of the example programs (examples/) under Wine, on a
console in a terminal: typed into, with the whole screen checked against
what the program should show (tests/examples/expected.py), echo included."""
import os
import re
import unittest

import skips
from cases import FORMAT, OVERFLOW
from expected import (BYE, CONVERT_INTRO, CONVERT_PROMPT, GUESS_INTRO, GUESS_PROMPT,
                      LUCKY_PIPED_ENTRIES, LUCKY_PIPED_NAME, LUCKY_PIPED_TYPED, addition,
                      answers_to, conversion, greeting, lucky)
from wine import (OBJDUMP, SERVICES, Pane, imports, keep_wine_server, render, run_on_pipes,
                  symbols, tool)

GUESS = os.environ.get("GUESS_EXE", "")
CONVERT = os.environ.get("CONVERT_EXE", "")
GREET = os.environ.get("GREET_EXE", "")
SUM = os.environ.get("SUM_EXE", "")
# lucky, in MASM or NASM, and its build with the stream services.
LUCKY = os.environ.get("LUCKY_EXE", "")
LUCKY_STREAMS = os.environ.get("LUCKY_STREAMS_EXE", "")


# A build with no C runtime to link has no program with main().
NO_RUNTIME = "not built by this toolchain (no C runtime to link)"


def ends_with(rows, expected):
    return rows[-len(expected):] == expected


class ExamplesUnderWineTest(unittest.TestCase):
    def test_programs_with_no_c_runtime(self):
        # Only kernel services are imported: no C runtime DLL, and the entry
        # is the program's own, of a console program.
        for program, entry_name in ((GREET, "GreetEntry"), (SUM, "SumEntry"),
                                    (LUCKY, "LuckyEntry")):
            if not program:
                continue
            with self.subTest(program=program):
                table = imports(program)
                self.assertEqual(set(table), {"KERNEL32.dll"})
                self.assertLessEqual(table["KERNEL32.dll"], SERVICES)
                headers = tool(OBJDUMP, "-p", program)
                self.assertRegex(headers, r"Subsystem\s+00000003")
                entry = int(re.search(r"AddressOfEntryPoint\s+([0-9a-fA-F]+)", headers).group(1), 16)
                base = int(re.search(r"ImageBase\s+([0-9a-fA-F]+)", headers).group(1), 16)
                self.assertEqual(base + entry, symbols(program)[entry_name])

    def test_sum_in_assembly(self):
        # Each typed line waits for its prompt; bad lines are asked again.
        cases = [
            ([(b"abc", FORMAT), (b"40", 40)], [(b"99999999999999999999", OVERFLOW), (b"2", 2)]),
            ([(b"-9223372036854775808", -2**63)], [(b"-1", -1)]),
        ]
        for first, second in cases:
            with self.subTest(first=first, second=second):
                shown = addition(first, second, echo=True)
                with Pane(SUM, []) as pane:
                    pane.wait_until_console_ready()
                    for prompt, entries in ((b"first? ", first), (b"second? ", second)):
                        for line, _ in entries:
                            upto = shown[:shown.index(prompt + line + b"\r\n") + len(prompt)]
                            pane.wait_for(lambda rows: rows == render(upto), f"{upto!r}")
                            pane.type_line(line.decode())
                    rows, status = pane.wait_for_exit()
                self.assertEqual(rows, render(shown))
                self.assertEqual(status, 0)

    @skips.needs(LUCKY, "nasm or llvm-ml", "lucky is not built")
    def test_lucky_in_assembly(self):
        # Each typed line waits for its prompt: the name's, then the
        # number's; a name over 15 bytes is cut, a bad line asked again.
        name = b"Bartholomew the Great"
        entries = [(b"255", 255), (b"abc", FORMAT), (b"-1", -1),
                   (b"99999999999999999999", OVERFLOW), (b"-9223372036854775808", -2**63),
                   (b"", 0)]
        shown = lucky(name, entries, echo=True)
        with Pane(LUCKY, []) as pane:
            pane.wait_until_console_ready()
            at = 0
            for line in [name] + [line for line, _ in entries]:
                at = shown.index(b"? " + line + b"\r\n", at) + 2
                pane.wait_for(lambda rows: rows == render(shown[:at]), f"{shown[:at]!r}")
                pane.type_line(line.decode())
            rows, status = pane.wait_for_exit()
        self.assertEqual(rows, render(shown))
        self.assertEqual(status, 0)

    @skips.needs(LUCKY_STREAMS, "the assembler (llvm-ml with MSVC-style tools, else nasm)",
                 "lucky is not built")
    def test_lucky_with_the_stream_services_on_pipes(self):
        keep_wine_server()
        status, out = run_on_pipes([LUCKY_STREAMS], LUCKY_PIPED_TYPED)
        self.assertEqual(out, lucky(LUCKY_PIPED_NAME, LUCKY_PIPED_ENTRIES))
        self.assertEqual(status, 0)

    def test_greet_cuts_the_name_and_starts_the_next_line_afresh(self):
        with Pane(GREET, []) as pane:
            pane.wait_until_console_ready()
            pane.wait_for(lambda rows: rows[-1:] == ["Hello! What is your name?"], "the question")
            pane.type_line("Bartholomew")
            pane.wait_for(lambda rows: rows[-1:] == ["Where do you live?"], "the second question")
            pane.type_line("Rome")
            rows, status = pane.wait_for_exit()
        self.assertEqual(rows, render(greeting(b"Bartholomew", b"Rome", echo=True)))
        self.assertEqual(status, 0)

    @skips.applies(CONVERT, NO_RUNTIME)
    def test_convert(self):
        typed = [(b"300", conversion(300)), (b"-1", conversion(-1)), (b"abc", FORMAT),
                 (b"99999999999999999999", OVERFLOW), (b"", BYE)]
        shown = CONVERT_INTRO + CONVERT_PROMPT
        with Pane(CONVERT, []) as pane:
            pane.wait_until_console_ready()
            for line, answer in typed:
                pane.wait_for(lambda rows: ends_with(rows, render(shown)), f"{shown!r}")
                pane.type_line(line.decode())
                shown += line + b"\r\n" + answer + (CONVERT_PROMPT if line else b"")
            rows, status = pane.wait_for_exit()
        self.assertEqual(rows, render(shown))
        self.assertEqual(status, 0)

    @skips.applies(GUESS, NO_RUNTIME)
    def test_guess_found_by_binary_search(self):
        guesses = []
        low, high = 1, 100
        with Pane(GUESS, []) as pane:
            pane.wait_until_console_ready()
            pane.wait_for(lambda rows: rows[-1:] == ["guess?"], "the first prompt")
            while True:
                self.assertLessEqual(low, high, f"the answers contradict each other: "
                                     f"{pane.screen()}")
                guess = (low + high) // 2
                guesses.append(guess)
                pane.type_line(str(guess))
                # The row after the echoed guess holds the answer; the next
                # prompt follows every answer but the last.
                echoed = f"guess? {guess}"
                rows = pane.wait_for(
                    lambda rows: echoed in rows and (rows[-1:] == ["guess?"] and
                                                     rows.index(echoed) < len(rows) - 2
                                                     or rows[-1].startswith("Right!")
                                                     or rows[-1].startswith("rc=")),
                    f"the answer to {guess}")
                answer = rows[rows.index(echoed) + 1]
                if answer == "higher":
                    low = guess + 1
                elif answer == "lower":
                    high = guess - 1
                else:
                    break
            rows, status = pane.wait_for_exit()
        self.assertEqual(rows, render(GUESS_INTRO + b"".join(
            GUESS_PROMPT + b"%d\r\n" % guess + answer
            for guess, answer in zip(guesses, answers_to(guesses)))))
        self.assertEqual(status, 0)
        self.assertLessEqual(len(guesses), 7)


if __name__ == "__main__":
    unittest.main()
