#!/usr/bin/env python3
"""Message files of the programs: from the UTF-8 text kept in git to the resource form.

Source form (resources/<program>/messages/<CODE>.txt, UTF-8): one message per line, the
message id in decimal digits, one tab, then the text, which may be empty. In the text
the two-character sequences \\r and \\n stand for line breaks and percent signs start
format directives; both are kept as written. Blank lines and lines starting with "#"
are notes for the translator and are not carried.

Resource form (what the programs load as "BINRES"): UTF-16 little-endian with the
byte-order mark FF FE, one message per line as id, tab, text, every line ending in
CR LF, at most 65535 bytes.

Commands:
  convert --english ENG.txt SOURCE.txt OUTPUT
      checks SOURCE (against the English file of the same program) and writes OUTPUT.
  expected --rc messages.rc --out FILE.inc
      writes a C++ table of every carried language's messages, as the loader should
      return them, for the tests of the loaded resources.

Every problem ends the command with status 1 and a "file:line: reason" message, which
fails the build.
"""

import argparse
import os
import re
import sys

MAX_RESOURCE_BYTES = 65535

# printf directives as the programs' formatting functions take them ("%s", "%i",
# "%02i", "%C", "%lu", "%I64u", "%%"); a percent sign that starts none of them is
# compared as it stands.
DIRECTIVE = re.compile(
    r"%(?:%|[-+ #0]*\d*(?:\.\d*)?(?:I64|I32|hh|h|ll|l|L)?[diouxXcCsSeEfgGp])|%")
# The escapes that the loader turns into line breaks.
LINE_BREAK_ESCAPE = re.compile(r"\\[rn]")
# Characters that would end a line in the resource form.
LINE_ENDERS = ("\r", "\n", "\x1a", "\x00")


class MessageFileError(Exception):
    pass


class Message:
    def __init__(self, msg_id, text, line):
        self.id = msg_id
        self.text = text
        self.line = line


def read_messages(path):
    """The messages of a source file in file order, checked line by line."""
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise MessageFileError(f"{path}: cannot read: {e.strerror}")
    if raw.startswith(b"\xef\xbb\xbf"):
        raise MessageFileError(f"{path}:1: starts with a UTF-8 byte-order mark; save it without one")
    try:
        content = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        line = raw[:e.start].count(b"\n") + 1
        raise MessageFileError(f"{path}:{line}: not valid UTF-8")
    messages = []
    seen = {}
    # Split at LF only: a CR, Ctrl-Z or NUL left inside a line is reported below.
    lines = content.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if line.endswith("\r"):
            line = line[:-1]
        if line.strip() == "" or line.startswith("#"):
            continue
        id_text, tab, text = line.partition("\t")
        if not tab:
            raise MessageFileError(f"{where}: no tab between the message id and the text")
        if not re.fullmatch(r"[0-9]+", id_text):
            raise MessageFileError(f"{where}: message id {id_text!r} is not a decimal number")
        msg_id = int(id_text)
        if msg_id == 0 or msg_id > 0x7FFFFFFF:
            raise MessageFileError(f"{where}: message id {id_text} is out of range")
        for ch in LINE_ENDERS:
            if ch in text:
                raise MessageFileError(
                    f"{where}: message {msg_id} holds the character U+{ord(ch):04X}, "
                    "which would end the line; write \\r or \\n for a line break")
        if msg_id in seen:
            raise MessageFileError(
                f"{where}: message id {msg_id} repeats (first on line {seen[msg_id]})")
        if messages and msg_id < messages[-1].id:
            raise MessageFileError(
                f"{where}: message id {msg_id} is out of order (after {messages[-1].id})")
        seen[msg_id] = number
        messages.append(Message(msg_id, text, number))
    return messages


def directives(text):
    return DIRECTIVE.findall(text)


def check_against_english(path, messages, english_path, english):
    """A translation holds exactly the English ids, and each of its non-empty texts the
    English text's format directives and line-break escapes, in the same order."""
    english_by_id = {m.id: m for m in english}
    ids = {m.id for m in messages}
    for m in english:
        if m.id not in ids:
            raise MessageFileError(
                f"{path}: message {m.id} of {english_path} is missing "
                "(leave its text empty to show the English one)")
    for m in messages:
        where = f"{path}:{m.line}"
        original = english_by_id.get(m.id)
        if original is None:
            raise MessageFileError(f"{where}: message {m.id} is not in {english_path}")
        if m.text == "":
            continue
        if directives(m.text) != directives(original.text):
            raise MessageFileError(
                f"{where}: message {m.id} has the format directives {directives(m.text)}, "
                f"the English text {directives(original.text)}")
        if LINE_BREAK_ESCAPE.findall(m.text) != LINE_BREAK_ESCAPE.findall(original.text):
            raise MessageFileError(
                f"{where}: message {m.id} has the line breaks "
                f"{LINE_BREAK_ESCAPE.findall(m.text)}, the English text "
                f"{LINE_BREAK_ESCAPE.findall(original.text)}")


def resource_bytes(messages):
    body = "".join(f"{m.id}\t{m.text}\r\n" for m in messages)
    return b"\xff\xfe" + body.encode("utf-16-le")


def convert(source, english_path, output):
    messages = read_messages(source)
    if os.path.abspath(source) != os.path.abspath(english_path):
        check_against_english(source, messages, english_path, read_messages(english_path))
    data = resource_bytes(messages)
    if len(data) > MAX_RESOURCE_BYTES:
        raise MessageFileError(
            f"{source}: the converted file has {len(data)} bytes; "
            f"a message file holds at most {MAX_RESOURCE_BYTES}")
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    temp = output + ".tmp"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, output)


RC_LINE = re.compile(r'^\s*(\d+)\s+BINRES\s+"([A-Za-z]{3})\.msg"\s*$')


def carried_languages(rc_path):
    """(resource id, language code) of every message file the resource script names."""
    languages = []
    with open(rc_path, encoding="utf-8") as f:
        for line in f:
            m = RC_LINE.match(line)
            if m:
                languages.append((int(m.group(1)), m.group(2)))
    if not languages:
        raise MessageFileError(f"{rc_path}: names no message file")
    return languages


def unescape(text):
    """The text as the loader hands it out: \\r and \\n become line breaks."""
    return re.sub(r"\\([rn])", lambda m: "\r" if m.group(1) == "r" else "\n", text)


def wide_literal(text):
    out = ['L"']
    for ch in text:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code > 0xFFFF:
            out.append(f"\\U{code:08x}")
        else:
            out.append(f"\\u{code:04x}")
    out.append('"')
    return "".join(out)


def write_expected(rc_path, output):
    folder = os.path.join(os.path.dirname(os.path.abspath(rc_path)), "messages")
    languages = carried_languages(rc_path)
    codes = {code for _, code in languages}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".txt") and name[:-4] not in codes:
            raise MessageFileError(f"{os.path.join(folder, name)}: not named in {rc_path}")
    lines = [f"// Generated by resources/msgfile.py from {os.path.basename(os.path.dirname(folder))}"
             "/messages; do not edit.", ""]
    table = []
    for res_id, code in languages:
        messages = read_messages(os.path.join(folder, code + ".txt"))
        lines.append(f"static const clExpectedMsg kExpected{code}[] = {{")
        for m in messages:
            lines.append(f"    {{{m.id}, {wide_literal(unescape(m.text))}}},")
        lines.append("};")
        table.append(f'    {{"{code}", {res_id}, kExpected{code}, {len(messages)}}},')
    lines.append("static const clExpectedLanguage kExpectedLanguages[] = {")
    lines.extend(table)
    lines.append("};")
    content = "\n".join(lines) + "\n"
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    temp = output + ".tmp"
    with open(temp, "w", encoding="ascii", newline="\n") as f:
        f.write(content)
    os.replace(temp, output)


def main(argv):
    parser = argparse.ArgumentParser(description="Message files of the programs.")
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("convert", help="check a source file and write its resource form")
    p.add_argument("--english", required=True)
    p.add_argument("source")
    p.add_argument("output")
    p = sub.add_parser("expected", help="write the C++ table of expected texts")
    p.add_argument("--rc", required=True)
    p.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    try:
        if args.command == "convert":
            convert(args.source, args.english, args.output)
        else:
            write_expected(args.rc, args.out)
    except MessageFileError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
