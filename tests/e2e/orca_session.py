#!/usr/bin/python3
"""A program worked with keys while Orca listens, and what Orca says at
each step, read from its debug log (its SPEECH OUTPUT lines; speech itself
is off).

  orca_session.py x11 WINDOW ORCA_LOG REPORTS [SPOKEN]
  orca_session.py wayland INPUT ANSWERS ORCA_LOG REPORTS
      the demonstration program; REPORTS is its --echo-report output
  orca_session.py settings ORCA_LOG OUTPUT SPOKEN
      tests/e2e/a11y_settings on X11: its settings dialog, the edit box's
      text and caret, and the message box; OUTPUT is what the probe printed
  orca_session.py spoken ORCA_LOG
      prints the number of utterances in ORCA_LOG so far

On X11 the keys go to the demo's X window WINDOW with xdotool, or for the
settings probe to the window that has the focus, whichever of the probe's
it is; on Wayland through the input helper of wayland_lib.sh, whose FIFO
INPUT takes its commands and whose output ANSWERS gets a line for each.
ORCA_LOG is the debug log orca_private.py writes, SPOKEN the number of
utterances in it before the program started (0 when left out). Each step
presses keys, waits until Orca has said what the step must say, then a
moment more for anything said twice, and checks the new value is said
once. A failure names the step and shows what Orca said.
"""

import re
import subprocess
import sys
import time

SPEECH = re.compile(r" - SPEECH OUTPUT: '(.*)'\s*\{")
SETTLE = 0.6  # seconds for a second saying of the same thing to come


class Log:
    def __init__(self, path, done=0):
        self.path = path
        self.done = done  # utterances of the steps before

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


def x11_keys(window):
    def press(keys):
        subprocess.run(["xdotool", "key", "--window", window, *keys], check=True, timeout=10)
    return press


def focused_x11_keys():
    # One at a time, as a user types: the focus may move between them.
    def press(keys):
        for key in keys:
            subprocess.run(["xdotool", "key", key], check=True, timeout=10)
            time.sleep(0.05)
    return press


def wayland_keys(fifo, answers):
    def count():
        with open(answers, encoding="utf-8") as f:
            return len(f.read().splitlines())

    def press(keys):
        before = count()
        with open(fifo, "w", encoding="utf-8") as f:
            f.write("".join(f"key {k}\n" for k in keys))
        deadline = time.monotonic() + 10
        while count() < before + len(keys):
            if time.monotonic() > deadline:
                fail("keys", f"the input helper did not answer {keys!r}", [])
            time.sleep(0.02)
        with open(answers, encoding="utf-8") as f:
            refused = [a for a in f.read().splitlines()[before:] if a != "ok"]
        if refused:
            fail("keys", f"the input helper refused {keys!r}: {refused[0]}", [])
    return press


def step(log, name, keys, press, wanted, once=(), absent=(), seconds=10):
    """Presses KEYS (none: the step waits only), waits until Orca has said
    the WANTED utterances in this order, and checks that each of ONCE was
    said exactly once and none of ABSENT at all."""
    if keys:
        press(keys)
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


def demo(log, press, report_path):
    step(log, "the window gets the focus", [], press,
         ["MainForm frame.", "PickChar1 combo box.", "0 : No."], once=["0 : No."])
    step(log, "Tab onto PickChar2", ["Tab"], press, ["tab", "曜日(D) combo box.", "1 : 日."], once=["1 : 日."])
    step(log, "Space steps PickChar2", ["space"], press, ["space", "2 : 月."], once=["2 : 月."])
    step(log, "a typed listed character", ["3"], press, ["3", "3 : 火."], once=["3 : 火."])
    step(log, "Tab onto CheckBox1", ["Tab"], press, ["tab", "CheckBox1 check box not checked."])
    step(log, "Space checks CheckBox1", ["space"], press, ["space", "checked"], once=["checked"])
    step(log, "Tab onto PickChar1", ["Tab"], press, ["tab", "PickChar1 combo box.", "0 : No."], once=["0 : No."])
    step(log, "Alt+D focuses PickChar2 and steps it", ["alt+d"], press, ["d", "曜日(D) combo box.", "4 : 水."],
         once=["4 : 水.", "曜日(D) combo box."])
    # Orca's "where am I" is Orca's own: the demo never sees the key.
    before = reports(report_path).count("OnKeyDown ")
    step(log, "KP_Enter is Orca's where am I", ["KP_Enter"], press, ["曜日(D) combo box.", "4 : 水.", "Alt+D"])
    if reports(report_path).count("OnKeyDown ") != before:
        fail("KP_Enter is Orca's where am I", "the demo saw the key", log.since_step())
    print("PASS: Orca heard the keys, spoke the window, the focus and each change once, and kept its command")


def settings(log, output_path):
    press = focused_x11_keys()
    step(log, "the window gets the focus", [], press, ["Settings probe frame.", "Settings... push button."])
    step(log, "Space opens the settings dialog", ["space"], press, ["Settings dialog.", "Name: text."],
         once=["Settings dialog.", "Name: text."])
    step(log, "typing into the edit box", ["B", "o", "b", "space", "L", "e", "e"], press,
         ["B", "o", "b", "space", "L", "e", "e"])
    step(log, "Left reads the character at the caret", ["Left"], press, ["e"], once=["e"])
    step(log, "Home reads the first character", ["Home"], press, ["B"], once=["B"])
    step(log, "Ctrl+Right reads the word passed", ["ctrl+Right"], press, ["Bob"], once=["Bob"])
    step(log, "Tab onto the check box", ["Tab"], press, ["tab", "Notifications check box not checked."])
    step(log, "Space checks it", ["space"], press, ["space", "checked"], once=["checked"])
    step(log, "Tab onto the pick box", ["Tab"], press, ["tab", "Sound combo box.", "0 : OFF."], once=["0 : OFF."])
    step(log, "Tab onto OK", ["Tab"], press, ["tab", "OK push button."])
    step(log, "Tab onto Cancel", ["Tab"], press, ["tab", "Cancel push button."])
    step(log, "Tab back into the edit box, its text selected", ["Tab"], press,
         ["tab", "Name: text.", "Bob Lee selected."], once=["Name: text.", "Bob Lee selected."], absent=["Bob Lee"])
    step(log, "Enter: OK, and the message box", ["Return"], press,
         ["return", "alert Confirm.", "Save the settings for Bob Lee?", "Yes push button."],
         once=["alert Confirm.", "Save the settings for Bob Lee?"])
    step(log, "Tab onto No", ["Tab"], press, ["tab", "No push button."])
    step(log, "Enter: No, and the main window again", ["Return"], press,
         ["return", "Settings probe frame.", "Settings... push button."])
    printed = reports(output_path).splitlines()
    if printed != ["dialog 1", "name Bob Lee", "answer 7"]:
        fail("what the probe printed", repr(printed), log.since_step())
    print("PASS: Orca read the dialog, the edit box's text and caret, and the message box")


def main():
    args = sys.argv[1:]
    if args[:1] == ["x11"] and len(args) in (4, 5) and (len(args) == 4 or args[4].isdigit()):
        done = int(args[4]) if len(args) == 5 else 0
        demo(Log(args[2], done), x11_keys(args[1]), args[3])
    elif args[:1] == ["wayland"] and len(args) == 5:
        demo(Log(args[3]), wayland_keys(args[1], args[2]), args[4])
    elif args[:1] == ["settings"] and len(args) == 4 and args[3].isdigit():
        settings(Log(args[1], int(args[3])), args[2])
    elif args[:1] == ["spoken"] and len(args) == 2:
        print(len(Log(args[1]).utterances()))
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
