#!/usr/bin/env python3
"""Checks the language tables (data/lang/*.tsv) and the answers table (data/answers.tsv).

Usage:
    tools/check_lang.py                      check every data/lang/*.tsv, the privacy notices
                                             beside them (data/privacy/*.txt: their terms) and
                                             data/answers.tsv
    tools/check_lang.py --strict FILE...     check the given language files; --strict also
                                             rejects texts that start with "TODO"
    tools/check_lang.py --answers FILE       check only that answers table
    tools/check_lang.py --self               check the checker on small cases

A language file holds one row per text, `group|item<TAB>text`, in table order: sections 1..15,
then groups 200, 201, 203 and 204, each from item 0. Exit status 0 when everything is sound,
1 when a check failed, 2 on bad usage.
"""

import argparse
import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Items per text group: the 15 test sections, then the four general tables.
SECTION_SIZES = [32, 27, 17, 24, 15, 9, 16, 35, 23, 19, 13, 20, 39, 19, 51]
GROUP_SIZES = [(g, n) for g, n in zip(range(1, 16), SECTION_SIZES)] + [
    (200, 37), (201, 65), (203, 33), (204, 42)]
TOTAL_ITEMS = sum(n for _, n in GROUP_SIZES)  # 536

# Items that hold the placeholder "null" in every language, and the two that do so in every
# language except English.
# 200|13 is the woman's form of the "Player" label (200|35).
NULL_EVERYWHERE = {f"200|{i}" for i in [12] + list(range(14, 20)) + list(range(23, 33))}
NULL_EXCEPT_ENGLISH = {"200|10", "200|11"}
ENGLISH_FILE = "en.tsv"

# Wordings the English table must carry exactly (texts the code and the readings rely on).
ENGLISH_FIXED = {
    "1|0": "Choose your Heart Line origin:",
    "1|6": "HEART ISSUES",
    "1|31": "ABOUT STRESS",
    "2|5": "HEAD ISSUES", "2|16": "MIND ENERGIES",
    "3|4": "LIFE ISSUES", "3|12": "LIFE ENERGIES",
    "4|3": "SELF-WORTH", "4|12": "LINE AND AGE",
    "5|3": "CREATIVITY", "5|10": "EXTRAORDINARY",
    "6|3": "COMMUNICATION",
    "7|4": "DECISIONS", "7|9": "ABOUT YOUR MIND",
    "8|8": "GETTING THINGS DONE", "8|21": "MORE THUMB",
    "9|5": "PERSONAL POWER", "9|17": "MORE JUPITER",
    "10|5": "FEELING SECURE", "10|14": "MORE SATURN",
    "11|4": "SELF-EXPRESSION",
    "12|5": "SEX", "12|13": "BRAIN",
    "13|6": "ADDITIONAL SKILLS",
    "13|7": "You don't have any additional skills.",
    "13|11": "You feel stress, confusion and struggle over these topics:",
    "13|18": "You are sensitive to these topics:",
    "14|3": "PICTURE OF YOU",
    "15|8": "MATE COMPATIBILITY", "15|9": "ACTIONS", "15|16": "TYPE", "15|29": "SEEKING",
    "15|38": "MIND",
    "15|50": "Your mate can be both practical and imaginative at the same time.",
    "200|0": "Do you want to quit the app?",
    "200|4": "no name",
    "200|8": "Results",
    "200|9": "You have already finished those questions! Would you like to redo them?",
    "200|20": "Tests completed:",
    "200|21": "Please select a test on the hand to see its results.",
    "200|22": "This test is not completed yet.",
    "200|35": "Player",
    "200|36": "Players",
    "201|0": "Save and Exit?",
    "201|7": "Back",
    "201|9": "Name:",
    "201|10": "Surname:",
    "201|56": "of",
    "201|57": "Please give an answer...",
    "201|58": "Summary",
    "201|59": "(Remember that the left hand shows you what you are and the right shows how you "
              "want to be seen by others.)",
    "201|64": "Please write something.",
    "203|0": "Heart Line Master",
    "203|1": "Finish the 'Heart Line' tests.",
    "203|32": "TROPHY UNLOCKED",
    "204|2": "Enter email",
    "204|3": "Please enter your email.",
    "204|4": "Please enter a valid email.",
    "204|5": "It looks like you are not connected to the Internet.",
    "204|6": "Our server is experiencing a problem right now. Please try again later.",
    "204|7": "Please enter a name.",
    "204|8": "Your name must be at least 3 characters long.",
    "204|9": "Please give the DUALSHOCK®4 wireless controller to:",
    "204|10": "Please give the remote to:",
    "204|11": "Please give the mouse to:",
    "204|12": "Please give the phone to:",
    "204|13": "Please give the tablet to:",
    "204|14": "Your surname must be at least 3 characters long.",
    "204|28": "<color=red>We need internet access</color> to activate and show ads. Enable the "
              "internet and click 'ok' or click 'x' to exit.",
    "204|31": "It looks like you are not connected to the Internet. Internet is needed for the "
              "ads. Please connect and click the 'reload button'.",
}
ENGLISH_PREFIX = {
    "204|30": "To continue using this app please click the 'play button' to watch an ad.",
}
TEST_TITLES = ["Heart Line", "Head Line", "Life Line", "Saturn Line", "Apollo Line",
               "Mercury Line", "General", "Thumb", "Jupiter", "Saturn", "Apollo", "Mercury",
               "Gifts & Marks", "Hand Shapes", "Compatibility"]
HELP_HEADINGS = ["THE HEART LINE:", "THE HEAD LINE:", "THE LIFE LINE:", "THE SATURN LINE:",
                 "THE APOLLO LINE:", "THE MERCURY LINE:", "GENERAL:", "THE THUMB:",
                 "THE JUPITER FINGER:", "THE SATURN FINGER:", "THE APOLLO FINGER:",
                 "THE MERCURY FINGER:", "GIFTS & SPECIAL MARKS:", "HAND SHAPES:",
                 "COMPATIBILITY INDICATORS:"]
for _t in range(1, 16):
    ENGLISH_FIXED[f"201|{2 * _t + 23}"] = TEST_TITLES[_t - 1]

HELP_ITEMS = {f"201|{2 * t + 24}" for t in range(1, 16)}
# Entries of the two lists of section 13, joined after their lead-ins (13|11, 13|18) as a list:
# each is written as it stands inside a sentence and ends with a full stop.
LIST_ITEMS = {f"13|{i}" for i in list(range(12, 18)) + list(range(19, 23))}
# Languages whose orthography capitalises words inside a sentence (German nouns): a list entry
# may begin with a capital there.
CAPITALISED_WORDS = {"de.tsv"}
# One term per concept: wordings a language's texts must not use, each with the term the
# tables use for it instead. Each entry is a regular expression, matched case-sensitively unless
# it says (?i), in the language's table (data/lang/LANG.tsv) and in its privacy notice
# (data/privacy/LANG.txt).
AGE_MARKS = "the marks of the Saturn Line's timeline name no age: the paragraph before them names three"
FORBIDDEN_TERMS = {
    "en.tsv": [
        (r"\bzones?\b", "a finger's phalanx is a section ('top section')"),
        (r"\bspatula\b", "the fingertip shape is 'spatulate'"),
        (r"selection lines", "'relationship lines'"),
        (r"(?i)\be-mail", "'email', as the address screen writes it"),
        (r"at that age", AGE_MARKS),
    ],
    "de.tsv": [
        (r"Partner / ", "'die Person an deiner Seite' for the partner"),
        (r"in diesem Alter", AGE_MARKS),
        (r"\.\.\.", "the ellipsis '…'"),
    ],
    "fr.tsv": [
        (r"'", "the typographic apostrophe '’'"),
        (r"à cet âge", AGE_MARKS),
        (r"fourche de l['’]écrivain", "'fourche d’écrivain'"),
        (r"\.\.\.", "the ellipsis '…'"),
    ],
    "es.tsv": [
        (r"\bencadenad[oa]s?\b", "'en forma de cadena'"),
        (r"horquilla del escritor", "'horquilla de escritor'"),
        (r"\b(?:[Tt]u|[Ss]u) (?:fuerte|débil|corta|larga) ", "the adjective after the noun"),
        (r"a esa edad", AGE_MARKS),
        (r"\.\.\.", "the ellipsis '…'"),
    ],
    "it.tsv": [
        (r"\b(?:[Tt]ua|[Tt]uo) (?:forte|debole|corta|lunga) ", "the adjective after the noun"),
        (r"a quell['’]età", AGE_MARKS),
        (r"\.\.\.", "the ellipsis '…'"),
    ],
    "pt.tsv": [
        (r"\bgarfo", "the writer's fork is the 'forquilha do escritor'"),
        (r"distorcer a verdade", "'suavizar a verdade'"),
        (r"\bAjustes\b", "the settings are 'Configurações'"),
        (r"\b(?:[Ss]eu|[Ss]ua) (?:forte|fraco|curta|longa) ", "the adjective after the noun"),
        (r"nessa idade", AGE_MARKS),
        (r"\.\.\.", "the ellipsis '…'"),
    ],
    "ru.tsv": [
        (r"в этом возрасте", AGE_MARKS),
        (r"«ok»|«x»", "the buttons are «OK» and «X»"),
        (r"\.\.\.", "the ellipsis '…'"),
    ],
    "el.tsv": [
        (r"ροζιασμέν", "knotty fingers have 'κόμποι'"),
        (r"μεγάλες αρθρώσεις", "knotty fingers have 'κόμποι'"),
        (r"(?i)\be-mail", "'email'"),
        (r"γραμμές επιλογής", "'γραμμές σχέσεων'"),
        (r"σε εκείνη την ηλικία", AGE_MARKS),
        (r"\.\.\.", "the ellipsis '…'"),
    ],
}
# Texts that keep a wording the checker would otherwise refuse (the English texts pinned above).
FORBIDDEN_EXEMPT = {"en.tsv": set(ENGLISH_FIXED) | set(ENGLISH_PREFIX)}
TAG_RE = re.compile(r"<[^<>]*>")
HELP_TAGS = {"<size=50>", "</size>", "<br>"}
COLOR_TAGS = {"<color=red>", "</color>"}


def expected_keys():
    return [f"{g}|{i}" for g, n in GROUP_SIZES for i in range(n)]


def allowed_tags(key):
    if key in HELP_ITEMS:
        return HELP_TAGS
    if key == "201|3":
        return {"<br>"}
    if key.startswith("204|"):
        return COLOR_TAGS
    return set()


# Spacing: no two white spaces in a row, and no white space before a closing punctuation mark
# or after an opening one; the no-break spaces that French sets before : ; ! ? » and after «
# are the one exception.
NO_BREAK = "\u00a0\u202f"
SPACE_BEFORE_RE = re.compile(r"[ \t\u2009]+(?=[.,;:!?)»…]|<br>)")
SPACE_AFTER_RE = re.compile(r"(?:[(«¿¡]|<br>)[ \t\u2009]")
REPEATED_SPACE_RE = re.compile(r"[ \t" + NO_BREAK + r"]{2,}")


def spacing_problems(text):
    """The spacing faults of a text (a table text or a composed reading), as messages."""
    found = []
    for m in REPEATED_SPACE_RE.finditer(text):
        found.append(f"repeated white space at {text[max(0, m.start() - 20):m.end() + 20]!r}")
    for m in SPACE_BEFORE_RE.finditer(text):
        found.append(f"space before punctuation at {text[max(0, m.start() - 20):m.end() + 5]!r}")
    for m in SPACE_AFTER_RE.finditer(text):
        found.append(f"space after an opening mark at {text[max(0, m.start() - 5):m.end() + 20]!r}")
    return found


def term_problems(lang_file, key, text):
    """The forbidden terms of the language that a text uses, as messages."""
    if key in FORBIDDEN_EXEMPT.get(lang_file, ()):
        return []
    found = []
    for pattern, instead in FORBIDDEN_TERMS.get(lang_file, ()):
        m = re.search(pattern, text)
        if m:
            found.append(f"{m.group(0)!r}: {instead}")
    return found


def check_privacy(path, lang_file):
    """The forbidden terms of the language in its privacy notice."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except (OSError, UnicodeDecodeError) as e:
        return [f"{path}: cannot read: {e}"]
    return [f"{path}: line {n}: {p}" for n, line in enumerate(lines, 1)
            for p in term_problems(lang_file, None, line)]


def check_text(key, text, english, strict, err, lang_file=""):
    if text == "":
        err(f"{key}: empty text")
        return
    if "※" in text:
        err(f"{key}: text holds the part separator '※'")
    if "|" in text:
        err(f"{key}: text holds '|'")
    if "\r" in text:
        err(f"{key}: text holds a carriage return")
    if text != text.strip():
        err(f"{key}: leading or trailing white space")
    if strict and text.upper().startswith("TODO"):
        err(f"{key}: unfinished text {text[:40]!r}")
    for problem in spacing_problems(text):
        err(f"{key}: {problem}")
    for problem in term_problems(lang_file, key, text):
        err(f"{key}: {problem}")
    if key in LIST_ITEMS:
        if not text.endswith(".") or text[:-1].rstrip(".!?") != text[:-1]:
            err(f"{key}: a list entry ends with one full stop")
        if text[:1].isupper() and lang_file not in CAPITALISED_WORDS:
            err(f"{key}: a list entry begins in lower case, as inside a sentence")

    must_be_null = key in NULL_EVERYWHERE or (key in NULL_EXCEPT_ENGLISH and not english)
    if must_be_null:
        if text != "null":
            err(f"{key}: placeholder item must be exactly 'null', found {text[:40]!r}")
        return
    if text == "null":
        err(f"{key}: real item holds the placeholder 'null'")

    allowed = allowed_tags(key)
    for tag in TAG_RE.findall(text):
        if tag not in allowed:
            err(f"{key}: rich-text tag {tag} not allowed in this item")
    if text.count("<color=red>") != text.count("</color>"):
        err(f"{key}: unbalanced <color=red> ... </color>")
    if key in HELP_ITEMS:
        m = re.fullmatch(r"<size=50>([^<>]+)</size><br><br>([^<>]+)", text)
        if not m:
            err(f"{key}: help text must be '<size=50>', heading, '</size><br><br>', paragraph")
        elif english:
            t = (int(key.split("|")[1]) - 24) // 2
            if m.group(1) != HELP_HEADINGS[t - 1]:
                err(f"{key}: help heading {m.group(1)!r}, expected {HELP_HEADINGS[t - 1]!r}")


def check_lang_file(path, strict):
    errors = []
    name = os.path.basename(path)
    english = name == ENGLISH_FILE

    def err(msg):
        errors.append(f"{path}: {msg}")

    try:
        with open(path, "rb") as f:
            raw = f.read()
        data = raw.decode("utf-8")
    except OSError as e:
        return [f"{path}: cannot read: {e}"]
    except UnicodeDecodeError as e:
        return [f"{path}: not UTF-8: {e}"]
    if data.startswith("\ufeff"):
        err("starts with a byte-order mark")
        data = data[1:]
    if data and not data.endswith("\n"):
        err("last row has no line end")

    rows = data.split("\n")
    if rows and rows[-1] == "":
        rows.pop()
    keys = expected_keys()
    texts = {}
    seen = []
    for n, row in enumerate(rows, 1):
        if "\t" not in row:
            err(f"row {n}: no TAB between key and text")
            continue
        key, text = row.split("\t", 1)
        if "\t" in text:
            err(f"row {n} ({key}): text holds a TAB")
        if not re.fullmatch(r"\d+\|\d+", key):
            err(f"row {n}: malformed key {key!r}")
            continue
        key = "|".join(str(int(p)) for p in key.split("|"))
        if key in texts:
            err(f"row {n}: duplicate key {key}")
            continue
        texts[key] = text
        seen.append(key)
        check_text(key, text, english, strict, err, name)

    expected = set(keys)
    missing = [k for k in keys if k not in texts]
    extra = [k for k in seen if k not in expected]
    if missing:
        err(f"{len(missing)} missing item(s): {', '.join(missing[:12])}"
            + (" ..." if len(missing) > 12 else ""))
    if extra:
        err(f"{len(extra)} item(s) outside the tables: {', '.join(extra[:12])}"
            + (" ..." if len(extra) > 12 else ""))
    if not missing and not extra:
        if len(seen) != TOTAL_ITEMS:
            err(f"{len(seen)} rows, expected {TOTAL_ITEMS}")
        elif seen != keys:
            first = next(i for i, (a, b) in enumerate(zip(seen, keys)) if a != b)
            err(f"rows out of order: row {first + 1} is {seen[first]}, expected {keys[first]}")

    if english:
        for key, want in ENGLISH_FIXED.items():
            if key in texts and texts[key] != want:
                err(f"{key}: English wording must be {want!r}, found {texts[key]!r}")
        for key, want in ENGLISH_PREFIX.items():
            if key in texts and not texts[key].startswith(want):
                err(f"{key}: English wording must begin {want!r}")
        for key in NULL_EXCEPT_ENGLISH:
            if texts.get(key) == "null":
                err(f"{key}: English holds a real sentence here, not 'null'")
    return errors


# Answers of every question card: per test, one string per question listing the answer
# suffixes in card order (answer number = position). Test 15 asks each card twice.
ANSWER_SUFFIXES = {
    1: ["TL TR BL BR", "T1 T2 T3 B1 B2 B3", "T1 T2 B1 B2 none", "T1 T2 B1 B2 none",
        "T1 T2 B1 B2 none", "T1 T2 none"],
    2: ["a b c d e f", "a b c d", "a b", "a b c d", "a b c d none"],
    3: ["a b", "a b c", "a b", "a b c d none"],
    4: ["a b c d e", "a b c", "a b c d e f none", "a b c d none"],
    5: ["a b c", "a b c", "a b c d none"],
    6: ["a b", "a b", "none a"],
    7: ["a b", "a b", "none a b", "a b c d"],
    8: ["a b c", "a b c", "a b c", "a b c", "a b", "a b c d", "a b c d none", "a b c"],
    9: ["a b c", "a b c none", "a b c d", "a b c d", "a b"],
    10: ["a b", "a b", "a b c d", "a b", "a b"],
    11: ["a b", "a b", "a b", "a b"],
    12: ["a b c none", "a b", "a b", "a b c d none", "a b none"],
    13: ["a b c none", "a b c d e f none", "a b c d none", "a b c d none",
         "a b c d e none", "a b c d e f g none"],
    14: ["a b c d e f", "a b c d", "a b c d e"],
    15: ["a b c", "a b c", "a b c d e f", "a b c d e f", "a b c none", "a b c none",
         "a b c d", "a b c d"],
}
ANSWER_COLUMNS = ["test", "question", "answer", "suffix", "caption", "drawing"]


def check_answers(path):
    errors = []

    def err(msg):
        errors.append(f"{path}: {msg}")

    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except OSError as e:
        return [f"{path}: cannot read: {e}"]
    except UnicodeDecodeError as e:
        return [f"{path}: not UTF-8: {e}"]

    header_seen = False
    got = {}
    for n, line in enumerate(lines, 1):
        if line == "" or line.startswith("#"):
            continue
        cols = line.split("\t")
        if not header_seen:
            header_seen = True
            if cols != ANSWER_COLUMNS:
                err(f"row {n}: header must be {' / '.join(ANSWER_COLUMNS)}")
            continue
        if len(cols) != len(ANSWER_COLUMNS):
            err(f"row {n}: {len(cols)} columns, expected {len(ANSWER_COLUMNS)}")
            continue
        t, q, a, suffix, caption, drawing = cols
        if not (t.isdigit() and q.isdigit() and a.isdigit()):
            err(f"row {n}: test, question and answer must be numbers")
            continue
        t, q, a = int(t), int(q), int(a)
        if not caption.strip():
            err(f"row {n}: empty caption")
        pairs = [p.strip() for p in drawing.split(";") if p.strip()]
        if not pairs:
            err(f"row {n}: empty drawing")
        for p in pairs:
            if not re.fullmatch(r"[a-z_0-9]+=[^=;]+", p):
                err(f"row {n}: drawing entry {p!r} is not key=value")
        got.setdefault((t, q), []).append((a, suffix, n))

    if not header_seen:
        err("no header row")
    for t, questions in ANSWER_SUFFIXES.items():
        for qi, suffix_row in enumerate(questions, 1):
            want = suffix_row.split()
            have = got.pop((t, qi), [])
            if len(have) != len(want):
                err(f"test {t} question {qi}: {len(have)} answer rows, expected {len(want)}")
                continue
            for k, (a, suffix, n) in enumerate(have, 1):
                if a != k:
                    err(f"row {n}: test {t} question {qi}: answer {a} where {k} was expected")
                if suffix != want[k - 1]:
                    err(f"row {n}: test {t} question {qi} answer {k}: suffix {suffix!r}, "
                        f"expected {want[k - 1]!r}")
    for (t, q), have in sorted(got.items()):
        err(f"row {have[0][2]}: test {t} question {q} does not exist")
    return errors


def self_check():
    """Checks the term rule on small cases: each must be reported exactly as the table says."""
    import tempfile
    cases = [  # language file, key, text, problems expected
        ("el.tsv", "7|2", "Έχεις κυρτά ή ροζιασμένα δάχτυλα;", 1),
        ("el.tsv", "7|2", "Είναι τα δάχτυλά σου κυρτά ή έχουν κόμπους;", 0),
        ("pt.tsv", "2|15", "Ela termina no garfo do escritor.", 1),
        ("es.tsv", "2|15", "garfo", 0),  # a term of another language
        ("fr.tsv", "1|15", "l'amour", 1),
        ("fr.tsv", "1|15", "l’amour", 0),
        ("es.tsv", "10|6", "Tu fuerte dedo de Saturno muestra", 1),
        ("en.tsv", "9|1", "How is your Jupiter upper zone?", 1),
        ("en.tsv", "201|57", "Please give an answer...", 0),  # pinned English wording
        ("de.tsv", "201|57", "Bitte wähle eine Antwort...", 1),
        ("el.tsv", "204|2", "ΜΙΑ ΕΡΜΗΝΕΙΑ ΜΕ E-MAIL", 1),  # in capitals too
    ]
    bad = 0
    for lang_file, key, text, want in cases:
        got = term_problems(lang_file, key, text)
        if len(got) != want:
            print(f"self-check: {lang_file} {key} {text!r}: {got}, expected {want}", file=sys.stderr)
            bad += 1
    # Through a whole table and a privacy notice, as the default run reads them.
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(ROOT, "data", "lang", "el.tsv"), encoding="utf-8") as f:
            rows = f.read().replace("\n7|2\t", "\n7|2\tροζιασμένα ", 1)
        table = os.path.join(d, "el.tsv")
        with open(table, "w", encoding="utf-8") as f:
            f.write(rows)
        notice = os.path.join(d, "el.txt")
        with open(notice, "w", encoding="utf-8") as f:
            f.write("ΤΙΤΛΟΣ\n\nμια διεύθυνση e-mail\n")
        table_errors = check_lang_file(table, False)
        notice_errors = check_privacy(notice, "el.tsv")
        if len(table_errors) != 1 or "7|2" not in table_errors[0]:
            print(f"self-check: the planted table term gave {table_errors}", file=sys.stderr)
            bad += 1
        if len(notice_errors) != 1 or "line 3" not in notice_errors[0]:
            print(f"self-check: the planted notice term gave {notice_errors}", file=sys.stderr)
            bad += 1
    if bad:
        return 1
    print(f"check_lang self-check: {len(cases) + 2} cases OK")
    return 0


def main(argv):
    ap = argparse.ArgumentParser(description="Check language tables and the answers table.")
    ap.add_argument("files", nargs="*", help="language files (default: data/lang/*.tsv)")
    ap.add_argument("--strict", action="store_true", help="also reject texts starting with TODO")
    ap.add_argument("--answers", metavar="FILE", help="check this answers table only")
    ap.add_argument("--self", action="store_true", help="check the checker")
    args = ap.parse_args(argv)
    if args.self:
        return self_check()

    errors = []
    checked = []
    if args.answers:
        errors += check_answers(args.answers)
        checked.append(args.answers)
    else:
        files = args.files or sorted(glob.glob(os.path.join(ROOT, "data", "lang", "*.tsv")))
        if not files:
            errors.append("no language files found under data/lang/")
        for path in files:
            errors += check_lang_file(path, args.strict)
            checked.append(path)
            privacy = os.path.join(ROOT, "data", "privacy",
                                   os.path.basename(path)[:-len(".tsv")] + ".txt")
            if not args.files and os.path.exists(privacy):
                errors += check_privacy(privacy, os.path.basename(path))
                checked.append(privacy)
        if not args.files:
            path = os.path.join(ROOT, "data", "answers.tsv")
            errors += check_answers(path)
            checked.append(path)

    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"check_lang: {len(errors)} problem(s) found", file=sys.stderr)
        return 1
    print(f"check_lang: {len(checked)} file(s) OK")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
