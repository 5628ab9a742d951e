#!/usr/bin/env python3
"""Checks of the demonstration program's end-to-end test (run_demo.sh).

  demo_check.py reports OUT FROM STEP [SECONDS [PID]]
      Waits until OUT, the growing output of `pickchar-demo --echo-report`,
      holds FROM plus the expected number of complete reports (or SECONDS
      pass, or the process PID ends), then compares reports FROM, FROM+1, ... with the expected ones
      read from standard input, one a line in the short form

          EVENT SENDER  CHECKED1 SELCHAR1  CHECKED2 SELCHAR2  CHECKED3

      (for PickChar1, PickChar2 and CheckBox1, in the form's order). On a
      difference it prints the step, the expected and the seen reports side
      by side, and exits 1.

  demo_check.py count OUT
      Prints how many complete reports OUT holds.

  demo_check.py hint IMAGE [SCALE]
      Prints "LEFT TOP RIGHT BOTTOM" of the hint window's fill (clInfoBk,
      FFFFE1) in a picture of the main form, logical pixels; exits 1 when
      the picture shows none.

  demo_check.py boxes IMAGE [SCALE]
      Finds the sunken boxes in a picture of the main form and prints, for
      PickChar1, PickChar2 and CheckBox1, "NAME LEFT TOP RIGHT BOTTOM"
      (right and bottom exclusive). Exits 1, saying what was found instead,
      unless each control has its box where the form's layout puts it. A
      picture drawn at a whole device scale SCALE is read one device pixel
      per logical pixel, and the boxes are printed in device pixels.

Only the standard library is used; pictures are read through ImageMagick's
convert, which the end-to-end tests need anyway.
"""

import subprocess
import sys
import time

# --- Reports ----------------------------------------------------------------

BODY_LINES = 8  # three blocks: 2 + 1 empty, 2 + 1 empty, 1 + 1 empty


def read_reports(path):
    """The complete reports of OUT: (header, body lines, raw lines) each."""
    try:
        with open(path, "rb") as f:
            # The SelChar line carries one raw byte of the code page.
            text = f.read().decode("utf-8", errors="backslashreplace")
    except FileNotFoundError:
        return []
    reports, current = [], []
    for line in text.split("\n")[:-1]:  # a last line without "\n" is still being written
        if line == ".":
            reports.append(current)
            current = []
        else:
            current.append(line)
    return reports


def short_form(lines):
    """The one-line form of a report, or None when it is not well formed."""
    if len(lines) != 1 + BODY_LINES:
        return None
    header, b = lines[0], lines[1:]
    shapes = [("Checked ", 0), ("SelChar ", 1), ("", 2), ("Checked ", 3), ("SelChar ", 4), ("", 5),
              ("Checked ", 6), ("", 7)]
    values = []
    for prefix, i in shapes:
        if prefix == "":
            if b[i] != "":
                return None
            continue
        if not b[i].startswith(prefix):
            return None
        value = b[i][len(prefix):]
        if value == "" or " " in value:
            return None
        values.append(value)
    if len(header.split()) != 2:
        return None
    return " ".join(header.split()) + "  " + "  ".join(
        [values[0] + " " + values[1], values[2] + " " + values[3], values[4]])


def normalise(expected_line):
    t = expected_line.split()
    if len(t) != 7:
        sys.exit("demo_check.py: an expected report needs 7 fields, not %d: %r" % (len(t), expected_line))
    return "%s %s  %s %s  %s %s  %s" % tuple(t)


def shown(report):
    form = short_form(report)
    if form is not None:
        return form
    return "(not a report of three blocks:) " + " | ".join(report)


def running(pid):
    """False once the process has ended, zombies included."""
    if pid is None:
        return True
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def check_reports(path, first, step, seconds, pid):
    expected = [normalise(l) for l in sys.stdin.read().splitlines() if l.strip()]
    want = first + len(expected)
    deadline = time.monotonic() + seconds
    reports = read_reports(path)
    alive = True
    while len(reports) < want and time.monotonic() < deadline and alive:
        alive = running(pid)
        time.sleep(0.02)
        reports = read_reports(path)
    missing = "(none within %g s)" % seconds if alive else "(none: the program has ended)"
    seen = [shown(r) for r in reports[first:want]]
    if seen == expected:
        return 0
    width = max(len(e) for e in expected + ["expected"])
    print("FAIL: %s" % step, file=sys.stderr)
    print("  reports %d to %d, in the form: EVENT SENDER  PickChar1 Checked SelChar  "
          "PickChar2 Checked SelChar  CheckBox1 Checked" % (first + 1, want), file=sys.stderr)
    print("    %-*s   %s" % (width, "expected", "seen"), file=sys.stderr)
    for i in range(max(len(expected), len(seen))):
        e = expected[i] if i < len(expected) else "(none)"
        s = seen[i] if i < len(seen) else missing
        print("  %s %-*s   %s" % ("!" if e != s else " ", width, e, s), file=sys.stderr)
    if len(reports) > want:
        print("  then, unexpected so far:", file=sys.stderr)
        for r in reports[want:want + 5]:
            print("      %s" % shown(r), file=sys.stderr)
    return 1


# --- Boxes in a picture -----------------------------------------------------

SHADOW, HIGHLIGHT, DARK, FACE, WINDOW = 0x808080, 0xFFFFFF, 0x000000, 0xC0C0C0, 0xFFFFFF


class Image:
    def __init__(self, path, scale=1):
        self.scale = scale
        ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                             stdout=subprocess.PIPE, timeout=20).stdout
        # P6 header: magic, width, height, maximum, each followed by white space.
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not ppm[pos:pos + 1].isspace():
                pos += 1
            fields.append(ppm[start:pos])
        pos += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("convert gave no 8-bit PPM for %s" % path)
        self.device_width = int(fields[1])
        self.width, self.height = int(fields[1]) // scale, int(fields[2]) // scale
        self.data = ppm[pos:]

    def at(self, x, y):
        """The colour of logical pixel (x, y): the first device pixel of its cell."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = 3 * (y * self.scale * self.device_width + x * self.scale)
        d = self.data
        return (d[i] << 16) | (d[i + 1] << 8) | d[i + 2]


def is_bevel(img, left, top, right, bottom):
    """The sunken 2-pixel border of the pick box (and of the check box)."""
    def row(y, x0, x1, colour):
        return all(img.at(x, y) == colour for x in range(x0, x1 + 1))

    def col(x, y0, y1, colour):
        return all(img.at(x, y) == colour for y in range(y0, y1 + 1))

    L, T, R, B = left, top, right - 1, bottom - 1  # inclusive from here on
    return (row(T, L, R - 1, SHADOW) and col(L, T, B - 1, SHADOW) and
            row(B, L, R, HIGHLIGHT) and col(R, T, B, HIGHLIGHT) and
            row(T + 1, L + 1, R - 2, DARK) and col(L + 1, T + 1, B - 2, DARK) and
            row(B - 1, L + 1, R - 1, FACE) and col(R - 1, T + 1, B - 2, FACE))


def find_bevels(img):
    found = []
    for y in range(img.height - 1):
        for x in range(img.width - 1):
            if img.at(x, y) != SHADOW or img.at(x + 1, y + 1) != DARK:
                continue
            if img.at(x - 1, y) == SHADOW or img.at(x, y - 1) == SHADOW:
                continue  # not the top-left corner of a shadow run
            r = x
            while img.at(r + 1, y) == SHADOW:
                r += 1
            b = y
            while img.at(x, b + 1) == SHADOW:
                b += 1
            box = (x, y, r + 2, b + 2)
            if box[2] - box[0] >= 6 and box[3] - box[1] >= 6 and is_bevel(img, *box):
                found.append(box)
    return found


def text_pixels(img, box):
    """Pixels inside the second ring that are not the box's fill."""
    L, T, R, B = box
    return sum(1 for y in range(T + 2, B - 2) for x in range(L + 2, R - 2) if img.at(x, y) != WINDOW)


# Where the form resource puts the controls (Left, Top); their sizes come
# from automatic sizing, so only the tops and the box's side are relied on.
TOLERANCE = 3


def check_boxes(path, scale=1):
    img = Image(path, scale)
    bevels = find_bevels(img)
    near = lambda a, b: abs(a - b) <= TOLERANCE
    rules = [
        # PickChar1 (4, 16), taLeftJustify: the box at the right, right of the caption.
        ("PickChar1", "the full height of the control at its top 16, right of its caption",
         lambda b: near(b[1], 16) and b[0] > 4 + 12 and b[3] - b[1] >= 14, True),
        # PickChar2 (4, 52), taRightJustify: the box at the control's left edge.
        ("PickChar2", "the full height of the control at its left edge (4, 52)",
         lambda b: near(b[1], 52) and near(b[0], 4) and b[3] - b[1] >= 14, True),
        # CheckBox1 (4, 88), 97 x 17: the platform's box somewhere inside.
        ("CheckBox1", "inside the check box's bounds (4, 88, 101, 105)",
         lambda b: 4 <= b[0] and b[2] <= 4 + 97 and 88 <= b[1] and b[3] <= 88 + 17, False),
    ]
    failures, lines = [], []
    for name, where, rule, has_text in rules:
        hits = [b for b in bevels if rule(b)]
        if len(hits) != 1:
            failures.append("%s: expected one sunken box at %s, found %d" % (name, where, len(hits)))
            continue
        box = hits[0]
        if has_text and text_pixels(img, box) < 5:
            failures.append("%s: its box %s shows no description (only its fill)" % (name, box))
            continue
        lines.append("%s %d %d %d %d" % ((name,) + tuple(scale * v for v in box)))
    if failures:
        print("FAIL: the pick boxes are not drawn as expected in %s (%dx%d):" % (path, img.width, img.height),
              file=sys.stderr)
        for f in failures:
            print("  " + f, file=sys.stderr)
        print("  sunken boxes found (left top right bottom): %s" % (bevels or "none"), file=sys.stderr)
        print("  (a sunken box: outer ring top/left %06X, bottom/right %06X; second ring top/left %06X, "
              "bottom/right %06X)" % (SHADOW, HIGHLIGHT, DARK, FACE), file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


INFO_BK = 0xFFFFE1


def find_hint(path, scale=1):
    img = Image(path, scale)
    spots = [(x, y) for y in range(img.height) for x in range(img.width) if img.at(x, y) == INFO_BK]
    if not spots:
        print("no hint window (no pixel of %06X) in %s" % (INFO_BK, path), file=sys.stderr)
        return 1
    xs, ys = [x for x, _ in spots], [y for _, y in spots]
    print(min(xs), min(ys), max(xs) + 1, max(ys) + 1)
    return 0


def main(argv):
    if 4 <= len(argv) <= 6 and argv[0] == "reports":
        seconds = float(argv[4]) if len(argv) > 4 else 5.0
        pid = int(argv[5]) if len(argv) > 5 else None
        return check_reports(argv[1], int(argv[2]), argv[3], seconds, pid)
    if len(argv) == 2 and argv[0] == "count":
        print(len(read_reports(argv[1])))
        return 0
    if len(argv) in (2, 3) and argv[0] == "hint":
        return find_hint(argv[1], int(argv[2]) if len(argv) == 3 else 1)
    if len(argv) in (2, 3) and argv[0] == "boxes":
        return check_boxes(argv[1], int(argv[2]) if len(argv) == 3 else 1)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
