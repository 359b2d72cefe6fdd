"""The example programs (examples/) as their users meet them: typed into
through pipes and a pseudo-terminal, with exactly what they show checked.

On a pipe nothing is echoed, so the output holds only what the program
writes; on a terminal the screen shows each typed line and its Enter (CR
LF) before the program's answer."""
import os
import re
import unittest

import skips
from cases import FORMAT, INTEGER_CASES, OVERFLOW
from expected import (BYE, CONVERT_INTRO, CONVERT_PROMPT, GAVE_UP, GUESS_INTRO, GUESS_PROMPT,
                      HIGHER, LOWER, OUT_OF_RANGE, answers_to, conversion, greeting, lucky, right)
from support import Terminal, check_entered_at, run_piped

GUESS = os.environ.get("GUESS_EXE", "")
CONVERT = os.environ.get("CONVERT_EXE", "")
GREET = os.environ.get("GREET_EXE", "")
LUCKY = os.environ.get("LUCKY_EXE", "")
# lucky as the Windows program, run natively with console::ms_abi: from
# nasm -f win64, nasm -f elf64 and llvm-ml, those that are built.
LUCKY_MS_ABI = [path for path in os.environ.get("LUCKY_MS_ABI_EXES", "").split(":") if path]
LUCKIES = [path for path in [LUCKY, *LUCKY_MS_ABI] if path]
USAGE_DOC = os.environ.get("USAGE_DOC", "")
README_DOC = os.environ.get("README_DOC", "")
ASSEMBLY_DOC = os.environ.get("ASSEMBLY_DOC", "")
# A sanitized build leaves lucky out; any other leaves it out only for want
# of nasm.
if LUCKY or os.environ.get("SANITIZED") == "1":
    needs_lucky = skips.applies(LUCKY, "lucky, which a sanitized build leaves out")
else:
    needs_lucky = skips.needs(False, "nasm", "lucky is not built")


def start(test, args):
    term = Terminal(args)
    test.addCleanup(term.kill)
    return term


# ---- The number-guessing game ----------------------------------------------

class GuessTest(unittest.TestCase):
    # The picked number is not known in advance: each run types lines
    # whose answers are known, and reads the number from the last answer.
    def play(self, typed):
        result = run_piped([GUESS], typed)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")
        return result.stdout

    def number_given_up(self, shown, before):
        """Checks that `shown` is `before` and then the answer to giving
        up; returns the number that answer shows."""
        self.assertEqual(shown[:len(before)], before)
        found = re.fullmatch(GAVE_UP, shown[len(before):])
        self.assertIsNotNone(found, f"the last answer in {shown!r}")
        number = int(found.group(1))
        self.assertTrue(1 <= number <= 100, number)
        return number

    def test_bad_lines_then_giving_up_on_a_pipe(self):
        # Nothing typed is a guess from 1 to 100: every answer is known.
        entries = [
            (b"abc", FORMAT),
            (b"99999999999999999999", OVERFLOW),
            (b"-", FORMAT),
            (b"+-5", FORMAT),
            (b"101", OUT_OF_RANGE),
            (b"-5", OUT_OF_RANGE),
        ]
        typed = b"".join(line + b"\n" for line, _ in entries) + b"\n60\n"  # 60 is never read
        shown = self.play(typed)
        self.number_given_up(shown, GUESS_INTRO + b"".join(GUESS_PROMPT + answer
                                                           for _, answer in entries) + GUESS_PROMPT)

    def test_every_number_in_turn_on_a_pipe(self):
        # 1, 2, 3 ... in the forms integer input takes: "higher" up to the
        # number, then "Right!" with its count.
        forms = [b"%d", b"  +%d", b"%dabc", b"\t%d", b"0%d", b"%d 7"]
        typed = b"".join(forms[n % len(forms)] % n + b"\n" for n in range(1, 101))
        shown = self.play(typed)
        found = re.search(rb"Right! Guesses: \+(\d+)\r\n\Z", shown)
        self.assertIsNotNone(found, shown)
        number = int(found.group(1))
        self.assertEqual(shown, GUESS_INTRO + (GUESS_PROMPT + HIGHER) * (number - 1) +
                         GUESS_PROMPT + right(number))

    def test_zero_gives_up_after_a_guess(self):
        shown = self.play(b"100\n0\n50\n")
        if shown != GUESS_INTRO + GUESS_PROMPT + right(1):  # unless it picked 100
            number = self.number_given_up(shown, GUESS_INTRO + GUESS_PROMPT + LOWER + GUESS_PROMPT)
            self.assertLess(number, 100)

    def test_end_of_input_gives_up(self):
        shown = self.play(b"1\n")
        if shown != GUESS_INTRO + GUESS_PROMPT + right(1):  # unless it picked 1
            number = self.number_given_up(shown, GUESS_INTRO + GUESS_PROMPT + HIGHER + GUESS_PROMPT)
            self.assertGreater(number, 1)

    def test_binary_search_on_a_terminal_finds_the_number(self):
        term = start(self, [GUESS])
        term.expect(GUESS_INTRO + GUESS_PROMPT)
        term.type(b"oops\r")
        term.expect(b"oops\r\n" + FORMAT + GUESS_PROMPT)
        guesses = []
        low, high = 1, 100
        while True:
            self.assertLessEqual(low, high, f"the answers contradict each other: "
                                 f"{term.screen()!r}")
            guess = (low + high) // 2
            guesses.append(guess)
            term.type(b"%d\r" % guess)
            # Each answer but the last is followed by the next prompt.
            term.wait_until(lambda s: s.count(GUESS_PROMPT) > len(guesses) + 1 or b"Right!" in s,
                            f"the answer to {guess}")
            answer = term.screen().rsplit(b"%d\r\n" % guess, 1)[1]
            if answer == HIGHER + GUESS_PROMPT:
                low = guess + 1
            elif answer == LOWER + GUESS_PROMPT:
                high = guess - 1
            else:
                break
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.screen(), GUESS_INTRO + GUESS_PROMPT + b"oops\r\n" + FORMAT +
                         b"".join(GUESS_PROMPT + b"%d\r\n" % guess + answer
                                  for guess, answer in zip(guesses, answers_to(guesses))))
        self.assertLessEqual(len(guesses), 7)


# ---- The number converter --------------------------------------------------

# The integer cases that the converter answers: 0 ends it.
CONVERSIONS = [(line.encode(), meaning) for line, meaning in INTEGER_CASES if meaning != 0]


class ConvertTest(unittest.TestCase):
    def test_each_typed_number_on_a_pipe(self):
        typed = b"".join(line + b"\n" for line, _ in CONVERSIONS) + b"\n"
        result = run_piped([CONVERT], typed)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")
        intro, *answers = result.stdout.split(CONVERT_PROMPT)
        self.assertEqual(intro, CONVERT_INTRO)
        self.assertEqual(len(answers), len(CONVERSIONS) + 1, result.stdout)
        for (line, meaning), answer in zip(CONVERSIONS, answers):
            with self.subTest(typed=line):
                expected = meaning if meaning in (FORMAT, OVERFLOW) else conversion(meaning)
                self.assertEqual(answer, expected)
        self.assertEqual(answers[-1], BYE)

    def test_what_ends_the_program(self):
        five = CONVERT_PROMPT + conversion(5)
        cases = [
            ("zero", b"5\n0\n7\n"),
            ("empty line", b"5\n\n7\n"),
            ("end of input", b"5\n"),
            ("last line without a line break", b"5\n0"),
        ]
        for name, typed in cases:
            with self.subTest(name, typed=typed):
                result = run_piped([CONVERT], typed)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout, CONVERT_INTRO + five + CONVERT_PROMPT + BYE)

    def test_a_terminal_shows_the_typed_lines(self):
        term = start(self, [CONVERT])
        screen = CONVERT_INTRO + CONVERT_PROMPT
        term.expect(screen)
        for line, answer in ((b"-2", conversion(-2)), (b"x", FORMAT), (b"", BYE)):
            term.type(line + b"\r")
            screen += line + b"\r\n" + answer + (CONVERT_PROMPT if line else b"")
            term.expect(screen)
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.screen(), screen)


# ---- The program with no C runtime -----------------------------------------


class GreetTest(unittest.TestCase):
    def test_lines_cut_to_the_buffer_on_a_pipe(self):
        cases = [
            (b"Ann", b"Oslo"),
            (b"Bartholomew", b"Rome"),
            (b"Abcdefg", b"Lima"),      # exactly 7: nothing cut
            (b"Abcdefgh", b"Lima"),     # one too many
            (b"Bartholomew", b"Constantinople"),
            (b"", b""),
            (b"  two  ", b"x"),         # blanks stay as typed
        ]
        for name, city in cases:
            with self.subTest(name=name, city=city):
                result = run_piped([GREET], name + b"\n" + city + b"\n")
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.stdout, greeting(name, city))

    def test_end_of_input(self):
        for typed, name, city in ((b"", b"", b""), (b"Bartholomew\n", b"Bartholomew", b""),
                                  (b"Bo", b"Bo", b"")):
            with self.subTest(typed=typed):
                result = run_piped([GREET], typed)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout, greeting(name, city))

    def test_on_a_terminal(self):
        term = start(self, [GREET])
        before = term.initial_settings
        term.expect(b"name? ")
        term.type(b"Bartholomew\r")
        term.expect(b"live? ")
        term.type(b"Rome\r")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.screen(), greeting(b"Bartholomew", b"Rome", echo=True))
        # Cutting the name switched the terminal's line input off for a
        # moment; the program leaves it as it found it.
        self.assertEqual(term.settings_after_exit, before)

    def test_entered_at_greet_entry_with_no_c_runtime_start_up(self):
        check_entered_at(self, GREET, "GreetEntry")


# ---- The program in assembly (NASM, elf64) -------------------------------

# What each run types, as lucky reads it (tests/examples/expected.py).
LUCKY_RUNS = [
    # name, entries; the input ends after the last entry
    (b"Ada", [(b"255", 255), (b"abc", FORMAT), (b"-1", -1), (b"99999999999999999999", OVERFLOW),
              (b"  -9223372036854775808", -2**63), (b"7 dwarfs", 7), (b"", 0), (b"5", 5)]),
    # A name over 15 bytes is cut and the rest of its line thrown away;
    # "0" ends as an empty line does.
    (b"Bartholomew the Great", [(b"16", 16), (b"0", 0)]),
    # The end of input ends the name and the numbers alike.
    (b"Bo", [(b"3", 3)]),
    (b"", []),
]


@needs_lucky
class LuckyTest(unittest.TestCase):
    def test_runs_on_pipes(self):
        # The System V build and the Windows program's builds alike.
        for program in LUCKIES:
            for name, entries in LUCKY_RUNS:
                with self.subTest(program=os.path.basename(program), name=name):
                    typed = b"".join(line + b"\n"
                                     for line in [name] + [line for line, _ in entries])
                    result = run_piped([program], typed if name else b"")
                    self.assertEqual(result.stdout, lucky(name, entries + [(b"", 0)]))
                    self.assertEqual(result.stderr, b"")
                    self.assertEqual(result.returncode, 0)

    def test_entered_at_lucky_entry_with_no_c_runtime_start_up(self):
        check_entered_at(self, LUCKY, "LuckyEntry")


# ---- The sessions shown in docs/usage.md -----------------------------------

# Where each program waits for a typed line: what follows one of these at
# the start of a row of a session is what was typed there.
PROMPTS = {
    "convert": ["number? "],
    "greet": ["Hello! What is your name? ", "Where do you live? "],
    "lucky": ["Your name? ", "number? "],
}
PROGRAMS = {"convert": CONVERT, "greet": GREET}
# The session in docs/assembly.md.
ASSEMBLY_PROGRAMS = {"lucky": LUCKY}


def sessions(text):
    """{program: rows} of the blocks marked "<!-- transcript: program -->"."""
    found = {}
    for match in re.finditer(r"<!-- transcript: (\w+) -->\n```text\n(.*?)\n```", text, re.S):
        found[match.group(1)] = match.group(2).split("\n")
    return found


class TranscriptTest(unittest.TestCase):
    def test_sessions_in_the_usage_guide_are_what_the_programs_show(self):
        with open(USAGE_DOC) as file:
            found = sessions(file.read())
        self.assertEqual(sorted(found), sorted(PROGRAMS))
        for name, rows in found.items():
            with self.subTest(program=name):
                self.replay(name, rows)

    @needs_lucky
    def test_session_in_the_assembly_guide_is_what_the_program_shows(self):
        # By each build of lucky, the Windows program's included.
        with open(ASSEMBLY_DOC) as file:
            found = sessions(file.read())
        self.assertEqual(sorted(found), sorted(ASSEMBLY_PROGRAMS))
        for program in LUCKIES:
            with self.subTest(program=os.path.basename(program)):
                self.replay("lucky", found["lucky"], program)

    def test_session_in_the_readme_is_what_the_program_shows(self):
        with open(README_DOC) as file:
            found = sessions(file.read())
        self.assertTrue(found, "the README shows a session")
        for name, rows in found.items():
            with self.subTest(program=name):
                self.assertIn(name, PROGRAMS)
                self.replay(name, rows)

    def replay(self, name, rows, program=None):
        """Types the lines of a session and compares the screen with it."""
        command, *shown = rows
        self.assertRegex(command, r"^\$ \S+/" + name + "$")
        term = start(self, [program or PROGRAMS[name]])
        seen = {prompt: 0 for prompt in PROMPTS[name]}
        for row in shown:
            for prompt in PROMPTS[name]:
                if row.startswith(prompt) or row == prompt.rstrip():
                    seen[prompt] += 1
                    term.wait_until(
                        lambda s: s.count(prompt.encode()) >= seen[prompt],
                        f"prompt {prompt!r} number {seen[prompt]}")
                    term.type(row[len(prompt):].encode() + b"\r")
                    break
        self.assertEqual(term.finish(), 0)
        screen = [row.rstrip() for row in term.screen().decode().split("\r\n")]
        while screen and not screen[-1]:
            screen.pop()
        self.assertEqual(screen, shown)


if __name__ == "__main__":
    unittest.main()
