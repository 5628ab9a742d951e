#!/usr/bin/python3
"""The demonstration program worked with keys while Orca listens, and what
Orca says at each step, read from its debug log (its SPEECH OUTPUT lines;
speech itself is off).

  orca_session.py WINDOW ORCA_LOG REPORTS

WINDOW is the demo's X window, ORCA_LOG the debug log orca_private.py
writes, REPORTS the demo's --echo-report output. Each step presses keys with
xdotool, waits until Orca has said what the step must say, then a moment
more for anything said twice, and checks the new value is said once. A
failure names the step and shows what Orca said.
"""

import re
import subprocess
import sys
import time

SPEECH = re.compile(r" - SPEECH OUTPUT: '(.*)'\s*\{")
SETTLE = 0.6  # seconds for a second saying of the same thing to come


class Log:
    def __init__(self, path):
        self.path = path
        self.done = 0  # utterances of the steps before

    def utterances(self):
        with open(self.path, encoding="utf-8", errors="replace") as f:
            return [m.group(1).strip() for m in map(SPEECH.search, f) if m]

    def since_step(self):
        return self.utterances()[self.done:]

    def end_step(self):
        self.done = len(self.utterances())


def fail(step, message, said):
    print(f"FAIL: {step}: {message}; Orca said: {said!r}", file=sys.stderr)
    sys.exit(1)


def in_order(wanted, said):
    it = iter(said)
    return all(any(w == s for s in it) for w in wanted)


def reports(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def step(log, name, keys, window, wanted, once=(), absent=(), seconds=10):
    """Presses KEYS on WINDOW (none: the step waits only), waits until Orca
    has said the WANTED utterances in this order, and checks that each of
    ONCE was said exactly once and none of ABSENT at all."""
    if keys:
        subprocess.run(["xdotool", "key", "--window", window, *keys], check=True, timeout=10)
    deadline = time.monotonic() + seconds
    while not in_order(wanted, log.since_step()):
        if time.monotonic() > deadline:
            fail(name, f"not said in time: {wanted!r}", log.since_step())
        time.sleep(0.05)
    time.sleep(SETTLE)
    said = log.since_step()
    for u in once:
        if said.count(u) != 1:
            fail(name, f"{u!r} said {said.count(u)} times, not once", said)
    for u in absent:
        if u in said:
            fail(name, f"{u!r} said", said)
    log.end_step()
    print(f"ok: {name}: {said!r}")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    window, path, report_path = sys.argv[1:]
    log = Log(path)
    step(log, "the window gets the focus", [], window,
         ["MainForm frame.", "PickChar1 combo box.", "0 : No."], once=["0 : No."])
    step(log, "Tab onto PickChar2", ["Tab"], window, ["tab", "曜日(D) combo box.", "1 : 日."], once=["1 : 日."])
    step(log, "Space steps PickChar2", ["space"], window, ["space", "2 : 月."], once=["2 : 月."])
    step(log, "a typed listed character", ["3"], window, ["3", "3 : 火."], once=["3 : 火."])
    step(log, "Tab onto CheckBox1", ["Tab"], window, ["tab", "CheckBox1 check box not checked."])
    step(log, "Space checks CheckBox1", ["space"], window, ["space", "checked"], once=["checked"])
    step(log, "Tab onto PickChar1", ["Tab"], window, ["tab", "PickChar1 combo box.", "0 : No."], once=["0 : No."])
    step(log, "Alt+D focuses PickChar2 and steps it", ["alt+d"], window, ["d", "曜日(D) combo box.", "4 : 水."],
         once=["4 : 水.", "曜日(D) combo box."])
    # Orca's "where am I" is Orca's own: the demo never sees the key.
    before = reports(report_path).count("OnKeyDown ")
    step(log, "KP_Enter is Orca's where am I", ["KP_Enter"], window, ["曜日(D) combo box.", "4 : 水.", "Alt+D"])
    if reports(report_path).count("OnKeyDown ") != before:
        fail("KP_Enter is Orca's where am I", "the demo saw the key", log.since_step())
    print("PASS: Orca heard the keys, spoke the window, the focus and each change once, and kept its command")


if __name__ == "__main__":
    main()
