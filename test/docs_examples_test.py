#!/usr/bin/env python3
"""Runs the examples of the docs, so that what they say passgen prints stays
true.

An example is a ```console block: lines starting with "$ " are commands
(passgen, with its arguments as a POSIX shell would split them), the lines
after one, up to the next, are what it prints, standard error and standard
output together. Blocks of any other kind (```sh, ```text) are not run:
they hold commands that need a display, root or the package archive, or
build commands.

Each command runs twice, with no config file and no display. A line that
both runs print alike must be the docs' line exactly (a strength, a
message, a banner). A line that differs between runs is random, and the
docs' line shows its shape: a password as long, of no kind of character
(capitals, small letters, digits, symbols) its sample lacks; a passphrase
of as many words, and separators as long. Prompts of the dialogue with an
answer after them ("Enter your password length: 16") are typed in, "^D"
ending the input.

usage: docs_examples_test.py PASSGEN FILE...
"""

import os
import re
import shlex
import subprocess
import sys
import tempfile

PROMPTS = ("Enter your password length: ", "Enter the number of words: ")
LABEL = "Your Generated Password: "


def examples(path):
    """(line number, command, sample lines) for each command of each
    console block."""
    found = []
    in_console = False
    current = None
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.rstrip("\n")
            if line.startswith("```"):
                if current:
                    found.append(current)
                    current = None
                in_console = not in_console and line.strip() == "```console"
                continue
            if not in_console:
                continue
            if line.startswith("$ "):
                if current:
                    found.append(current)
                current = (number, line[2:], [])
            elif current:
                current[2].append(line)
    return found


def kinds(text):
    """The kinds of character in `text`."""
    found = set()
    for c in text:
        if c.isupper() and c.isascii():
            found.add("upper")
        elif c.islower() and c.isascii():
            found.add("lower")
        elif c.isdigit():
            found.add("digit")
        elif c.isascii():
            found.add("symbol")
        else:
            found.add(c)  # a block of a QR code, say: itself
    return found


def same_shape(sample, actual, words):
    """Whether a random line has the sample's shape."""
    if sample.startswith(LABEL) != actual.startswith(LABEL):
        return False
    sample = sample.removeprefix(LABEL)
    actual = actual.removeprefix(LABEL)
    if words:
        # Words and what stands between them, alike in number and kind.
        split = lambda line: re.findall(r"[A-Za-z]+|[^A-Za-z]+", line)
        ours, theirs = split(sample), split(actual)
        if len(ours) != len(theirs):
            return False
        any_capital = any(c.isupper() for c in sample)
        for mine, other in zip(ours, theirs):
            if mine[0].isalpha() != other[0].isalpha():
                return False
            if mine[0].isalpha() and not any_capital and not other.islower():
                return False
            if not mine[0].isalpha() and len(mine) != len(other):
                return False
        return True
    return len(sample) == len(actual) and kinds(actual) <= kinds(sample)


def run(passgen, command, answers, env):
    """What the command prints, standard error first, with the answers
    typed in after each prompt as a terminal would show them."""
    arguments = shlex.split(command)
    if not arguments or arguments[0] != "passgen":
        raise ValueError(f"not a passgen command: {command}")
    given = "".join(answer + "\n" for answer in answers if answer != "^D")
    result = subprocess.run([passgen, *arguments[1:]], input=given.encode(), env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    text = result.stdout.decode()
    # Each prompt followed by its answer, as the terminal echoes it; at the
    # end of input passgen ends the prompt's line itself.
    shown = []
    left = iter(answers)
    at = 0
    for prompt in re.finditer("|".join(map(re.escape, PROMPTS)), text):
        shown.append(text[at:prompt.end()])
        answer = next(left, None)
        if answer is not None:
            shown.append(answer if answer == "^D" else answer + "\n")
        at = prompt.end()
    shown.append(text[at:])
    text = "".join(shown)
    return result.returncode, text.splitlines()


def main():
    passgen, files = sys.argv[1], sys.argv[2:]
    home = tempfile.mkdtemp(prefix="passgen-docs-")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
           "XDG_CONFIG_HOME": os.path.join(home, ".config"), "LANG": "C.UTF-8"}
    failures = 0
    count = 0
    for path in files:
        for number, command, sample in examples(path):
            count += 1
            where = f"{os.path.basename(path)}:{number}: $ {command}"
            answers = [line.split(": ", 1)[1] for line in sample
                       if line.startswith(PROMPTS) and ": " in line]
            words = any(argument == "--words" or re.fullmatch(r"-[A-Za-z]*w[A-Za-z]*", argument)
                        for argument in shlex.split(command))
            first_status, first = run(passgen, command, answers, env)
            _, second = run(passgen, command, answers, env)
            problems = []
            if first_status != 0:
                problems.append(f"status {first_status}")
            if len(first) != len(sample):
                problems.append(f"{len(first)} lines, where the docs show {len(sample)}")
            else:
                for shown, got, again in zip(sample, first, second):
                    if got == again:
                        if got != shown:
                            problems.append(f"prints '{got}', where the docs show '{shown}'")
                    elif not same_shape(shown, got, words):
                        problems.append(f"prints '{got}', not of the shape of '{shown}'")
            if problems:
                failures += 1
                print(f"FAILED: {where}: " + "; ".join(problems))
                for line in first:
                    print(f"    {line}")
            else:
                print(f"ok: {where}")
    print(f"{count - failures} passed, {failures} failed")
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
