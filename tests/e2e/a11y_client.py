#!/usr/bin/python3
"""A screen reader's view of the demonstration program, through AT-SPI.

  a11y_client.py offcheck ADDRESS PID
      fails when a connection of process PID is on the accessibility bus at
      ADDRESS
  a11y_client.py session WINDOW REPORTS
      reads the demo's tree and checks it; then presses keys on the X window
      WINDOW with xdotool and checks the events a screen reader hears; then
      uses the actions and the selection as a screen reader would, and
      checks REPORTS (the demo's --echo-report output) for the OnClick each
      one fires; then calls with bad indexes
  a11y_client.py wayland REPORTS
      reads the tree of the demo on a Wayland compositor, where no client
      learns where its windows are: the extents are relative to the window
      in every coordinate type; then runs PickChar1's action and checks
      REPORTS for its OnClick and the box's new text
  a11y_client.py reappears
      waits until the demo is on the accessibility bus again, with its form
  a11y_client.py defunct CONTROL
      holds the controls of the a11y_defunct probe, has it free them by
      writing "free" to CONTROL (its standard input), and checks that they
      answer as defunct while the program goes on
  a11y_client.py dialog STALL_LOG
      runs the a11y_settings probe's Settings... button as a client: its
      dialog is found and answers, keys typed into its edit box arrive; a
      text's ranges as long as a client may ask are answered at once; then,
      while the client of a11y_client.py stall (logging to STALL_LOG)
      holds every key it hears, keys typed all arrive and the stalled
      client hears the first of them only
  a11y_client.py stall LOG SECONDS
      a client that listens for keys as a screen reader does and holds each
      press for SECONDS before it answers; writes "heard KEY" to LOG for each

Every wait has a deadline; a failure names the step and what was seen.
Debian's python3 is needed: python3-pyatspi lives there.
"""

import subprocess
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


def fail(step, message):
    print(f"FAIL: {step}: {message}", file=sys.stderr)
    sys.exit(1)


def offcheck(address, pid):
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
             Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)

    def call(method, args, reply):
        return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             method, args, GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 5000, None)

    names = call("ListNames", None, "(as)").unpack()[0]
    for name in names:
        if not name.startswith(":"):
            continue
        try:
            owner = call("GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)").unpack()[0]
        except GLib.Error:
            continue  # gone meanwhile
        if owner == pid:
            fail("accessibility off", f"the program (pid {pid}) is connected to the accessibility bus as {name}")
    with open(f"/proc/{pid}/maps") as maps:
        loaded = [line.split()[-1] for line in maps if "atk" in line or "pickchar-a11y" in line]
    if loaded:
        fail("accessibility off", f"the program loaded {sorted(set(loaded))}")
    print("PASS: with accessibility off the program neither loads the bridge nor joins the accessibility bus")


# --- The session ----------------------------------------------------------------

pyatspi = None  # imported by the session only: it joins the accessibility bus
EVENTS = []


def listen(event):
    source = event.source
    try:
        name = source.name
        role = source.getRoleName()
    except Exception:  # the object may be gone already
        name, role = "?", "?"
    EVENTS.append((event.type, role, name, event.detail1))


def drained_until(seconds, predicate=lambda: False):
    """Serves the events that GLib has for SECONDS, or until PREDICATE
    holds after a round; returns whether it did."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        if predicate():
            return True
        time.sleep(0.01)
    return False


def pump(seconds):
    drained_until(seconds)


def wait_for(step, predicate, seconds=8):
    if not drained_until(seconds, predicate):
        fail(step, "not seen in time; events: " + "; ".join(map(str, EVENTS[-30:])))


def subsequence(wanted, seen):
    """Whether `wanted` occurs in `seen` in this order (others may come between)."""
    it = iter(seen)
    return all(any(w == s for s in it) for w in wanted)


def find_application(name, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.1)
    fail("the application", f"no application named {name!r} on the accessibility bus")


def states(obj):
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


def expect(step, actual, wanted):
    if actual != wanted:
        fail(step, f"{actual!r}, not {wanted!r}")


def expect_states(step, obj, present, absent=()):
    have = states(obj)
    missing = set(present) - have
    extra = set(absent) & have
    if missing or extra:
        fail(step, f"states {sorted(have)}: missing {sorted(missing)}, unwanted {sorted(extra)}")


def text_of(obj):
    return obj.queryText().getText(0, -1)


def reports_since(path, start):
    with open(path, encoding="utf-8") as f:
        return f.read()[start:]


def wait_report(step, path, start, line, seconds=8):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if line in reports_since(path, start).splitlines():
            return
        pump(0.05)
    fail(step, f"the demo did not report {line!r}; it reported: {reports_since(path, start)!r}")


def run_action(step, obj, reports, sender):
    """Runs OBJ's action as a screen reader does and waits for the OnClick of
    SENDER that it fires; the events heard before are forgotten."""
    EVENTS.clear()
    start = len(reports_since(reports, 0))
    if not obj.queryAction().doAction(0):
        fail(step, "the action did not run")
    wait_report(step, reports, start, "OnClick " + sender)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=10)


def session(window, reports):
    global pyatspi
    import pyatspi as module
    pyatspi = module
    app = find_application("pickchar-demo")
    step = "the tree"
    expect(step + ": application role", app.getRoleName(), "application")
    expect(step + ": forms", app.childCount, 1)
    frame = app.getChildAtIndex(0)
    expect(step + ": frame", (frame.getRoleName(), frame.name), ("frame", "MainForm"))
    wait_for(step + ": the frame becomes active", lambda: "active" in states(frame))
    children = [frame.getChildAtIndex(i) for i in range(frame.childCount)]
    expect(step + ": the form's controls in tab order, then the label",
           [(c.getRoleName(), c.name) for c in children],
           [("combo box", "PickChar1"), ("combo box", "曜日(D)"), ("check box", "CheckBox1"),
            ("label", children[3].name)])
    pick1, pick2, check, label = children
    expect(step + ": the label's name is its caption", label.name.split("\r\n")[0], "Checked False")
    expect(step + ": the label's text", text_of(label), label.name)
    for c in (pick1, pick2, check, label):
        expect_states(f"{step}: {c.name.splitlines()[0]}", c, ["enabled", "sensitive", "showing", "visible"])
    for c in (pick1, pick2, check):
        expect_states(f"{step}: {c.name}", c, ["focusable"])
    wait_for(step + ": PickChar1 has the focus", lambda: "focused" in states(pick1))
    expect_states(step + ": only PickChar1 is focused", pick2, [], ["focused"])
    expect(step + ": PickChar1's text", text_of(pick1), "No")
    expect_states(step + ": PickChar1 is not checked", pick1, [], ["checked"])
    action = pick1.queryAction()
    expect(step + ": PickChar1's action", (action.nActions, action.getName(0), action.getKeyBinding(0)),
           (1, "click", "<Alt>p"))
    expect(step + ": PickChar2's key binding", pick2.queryAction().getKeyBinding(0), "<Alt>d")
    expect(step + ": CheckBox1's action", (check.queryAction().getName(0), check.queryAction().getKeyBinding(0)),
           ("toggle", "<Alt>c"))
    expect_states(step + ": CheckBox1", check, ["checkable"], ["checked"])
    expect(step + ": PickChar1 holds a list", pick1.childCount, 1)
    lst = pick1.getChildAtIndex(0)
    expect(step + ": the list's role", lst.getRoleName(), "list")
    items = [lst.getChildAtIndex(i) for i in range(lst.childCount)]
    expect(step + ": the list items in stepping order", [(i.getRoleName(), i.name) for i in items],
           [("list item", "0 : No"), ("list item", "1 : Yes"), ("list item", "N : No"), ("list item", "Y : Yes")])
    expect(step + ": the selected item", [i.name for i in items if "selected" in states(i)], ["0 : No"])
    expect(step + ": the list's selection", lst.querySelection().getSelectedChild(0).name, "0 : No")
    frame_box = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    box = pick1.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    expect(step + ": the frame's extents", (frame_box.x, frame_box.y, frame_box.width, frame_box.height),
           (200, 107, 200, 375))
    expect(step + ": PickChar1's extents", (box.x, box.y), (204, 123))
    if box.width <= 0 or box.height <= 0:
        fail(step, f"PickChar1's extents are empty: {box}")
    inner = pick1.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    expect(step + ": PickChar1's extents in the window", (inner.x, inner.y), (4, 16))

    pyatspi.Registry.registerEventListener(
        listen, "object:state-changed", "focus:", "object:selection-changed", "object:active-descendant-changed",
        "object:text-changed", "object:property-change:accessible-value", "window:activate")
    pump(0.3)

    step = "Space on PickChar1"
    EVENTS.clear()
    start = len(reports_since(reports, 0))
    xdotool("key", "--window", window, "space")
    wanted = [("object:state-changed:selected", "list item", "1 : Yes", 1),
              ("object:active-descendant-changed", "combo box", "PickChar1", 1),
              ("object:property-change:accessible-value", "combo box", "PickChar1", 0),
              ("object:state-changed:checked", "combo box", "PickChar1", 1)]
    wait_for(step, lambda: subsequence(wanted, EVENTS))
    if ("object:state-changed:selected", "list item", "0 : No", 0) not in EVENTS:
        fail(step, "the old item was not told it is no longer selected")
    expect(step + ": text", text_of(pick1), "Yes")
    expect_states(step, pick1, ["checked", "focused"])
    wait_report(step, reports, start, "OnClick PickChar1")

    step = "Tab to PickChar2"
    EVENTS.clear()
    xdotool("key", "--window", window, "Tab")
    wanted = [("object:state-changed:focused", "combo box", "PickChar1", 0),
              ("object:state-changed:focused", "combo box", "曜日(D)", 1),
              ("focus:", "combo box", "曜日(D)", 0)]
    wait_for(step, lambda: subsequence(wanted, EVENTS))
    expect_states(step, pick2, ["focused"])
    expect_states(step, pick1, [], ["focused"])

    step = "the action of PickChar1"
    run_action(step, pick1, reports, "PickChar1")
    wait_for(step, lambda: text_of(pick1) == "No" and "focused" in states(pick1))
    expect(step + ": the selected item", [i.name for i in items if "selected" in states(i)], ["N : No"])
    expect_states(step, pick1, [], ["checked"])

    step = "selecting an item through the list"
    start = len(reports_since(reports, 0))
    if not lst.querySelection().selectChild(3):
        fail(step, "the selection was refused")
    wait_report(step, reports, start, "OnClick PickChar1")
    expect(step, text_of(pick1), "Yes")
    expect(step + ": the report", reports_since(reports, start).splitlines()[1:3], ["Checked True", "SelChar Y"])

    step = "the action of CheckBox1"
    run_action(step, check, reports, "CheckBox1")
    wait_for(step, lambda: ("object:state-changed:checked", "check box", "CheckBox1", 1) in EVENTS)
    expect_states(step, check, ["checked"])

    step = "bad indexes and ranges"
    expect(step + ": a child past the end", frame.getChildAtIndex(99), None)
    expect(step + ": a list item past the end", lst.getChildAtIndex(4), None)
    for index in (-1, 4, 1000):
        if lst.querySelection().selectChild(index):
            fail(step, f"selectChild({index}) was taken")
    if lst.querySelection().isChildSelected(-3):
        fail(step, "isChildSelected(-3) is true")
    expect(step + ": text past the end", pick1.queryText().getText(2, 100), "s")
    expect(step + ": a reversed range", pick1.queryText().getText(3, 1), "")
    # ATK would print a critical warning for each, the program's standard
    # error growing with every call (the test checks it stays clean).
    for start, end in ((-1, 5), (2, 2), (3, 1)) * 20:
        box = tuple(pick1.queryText().getRangeExtents(start, end, pyatspi.DESKTOP_COORDS))
        if box != (0, 0, 0, 0):
            fail(step, f"the bad range {start}, {end} has extents {box}")
    # The ATK-AT-SPI bridge answers DoAction before running the action, so
    # a refusal shows only as nothing happening.
    start = len(reports_since(reports, 0))
    for index in (5, -1):
        pick1.queryAction().doAction(index)
    pump(0.5)
    expect(step + ": actions that do not exist report nothing", reports_since(reports, start), "")
    expect(step + ": the program still answers", text_of(pick1), "Yes")
    print("PASS: the tree, the events of keys, the actions, the selection and bad indexes")


def reappears():
    global pyatspi
    import pyatspi as module
    pyatspi = module
    app = find_application("pickchar-demo", seconds=20)
    expect("the program on the new bus", app.getChildAtIndex(0).name, "MainForm")
    print("PASS: the program registered on the new accessibility bus")


def defunct(control):
    """Frees the probe's controls while holding them, through CONTROL (the
    probe's standard input), and checks what their references answer."""
    global pyatspi
    import pyatspi as module
    pyatspi = module
    app = find_application("a11y_defunct")
    frame = app.getChildAtIndex(0)
    step = "the probe's tree"
    expect(step, [(c.getRoleName(), c.name) for c in (frame.getChildAtIndex(i) for i in range(frame.childCount))],
           [("check box", "Doomed"), ("combo box", "Doomed2")])
    check = frame.getChildAtIndex(0)
    pick = frame.getChildAtIndex(1)
    lst = pick.getChildAtIndex(0)
    item = lst.getChildAtIndex(1)
    expect(step + ": an item", item.name, "1 : Yes")
    pyatspi.Registry.registerEventListener(listen, "object:state-changed:defunct", "object:children-changed")
    pump(0.3)
    EVENTS.clear()
    with open(control, "w") as f:
        f.write("free\n")
    step = "freed while held"
    wait_for(step + ": defunct events", lambda: sum(e[0] == "object:state-changed:defunct" and e[3] == 1
                                                    for e in EVENTS) >= 4)
    for held in (check, pick, lst, item):
        try:
            have = states(held)
        except Exception:  # an error reply is an answer too
            continue
        if "defunct" not in have:
            fail(step, f"a freed object answers the states {sorted(have)}")
    for call in (lambda: check.name, lambda: item.name, lambda: check.queryAction().doAction(0),
                 lambda: lst.querySelection().selectChild(0), lambda: pick.getChildAtIndex(0)):
        try:
            call()
        except Exception:
            pass
    wait_for(step + ": the form has no children", lambda: frame.childCount == 0)
    expect(step + ": the program still answers", frame.name, "Defunct probe")
    print("PASS: freed controls answer as defunct and the program goes on")


def wayland(reports):
    global pyatspi
    import pyatspi as module
    pyatspi = module
    app = find_application("pickchar-demo")
    step = "on Wayland"
    frame = app.getChildAtIndex(0)
    expect(step + ": frame", (frame.getRoleName(), frame.name), ("frame", "MainForm"))
    wait_for(step + ": the frame becomes active", lambda: "active" in states(frame))
    pick1 = frame.getChildAtIndex(0)
    expect(step + ": the first control", (pick1.getRoleName(), pick1.name), ("combo box", "PickChar1"))
    frame_box = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    expect(step + ": the frame's extents", (frame_box.x, frame_box.y, frame_box.width, frame_box.height),
           (0, 0, 200, 375))
    for coords, name in ((pyatspi.DESKTOP_COORDS, "the desktop's"), (pyatspi.WINDOW_COORDS, "the window's")):
        box = pick1.queryComponent().getExtents(coords)
        expect(f"{step}: PickChar1's extents in {name} coordinates", (box.x, box.y), (4, 16))
    run_action(step + ": PickChar1's action", pick1, reports, "PickChar1")
    wait_for(step + ": PickChar1's text after its action", lambda: text_of(pick1) == "Yes")
    print("PASS: on Wayland the tree is there, its extents relative to the window, and actions run")


def dialog(stall_log):
    """The probe's window has the focus; keys go to the focused window."""
    global pyatspi
    import pyatspi as module
    pyatspi = module
    app = find_application("a11y_settings")
    main_form = app.getChildAtIndex(0)
    button = main_form.getChildAtIndex(0)
    step = "the Settings... button's action"
    expect(step, (button.getRoleName(), button.name), ("push button", "Settings..."))
    if not button.queryAction().doAction(0):
        fail(step, "the action did not run")
    # Its OnClick shows the dialog modally: the program must go on serving
    # clients while the dialog is open, and take keys.
    step = "the dialog the action opened"
    wait_for(step, lambda: app.childCount == 2)
    dialog_form = app.getChildAtIndex(1)
    expect(step, (dialog_form.getRoleName(), dialog_form.name), ("dialog", "Settings"))
    edit = dialog_form.getChildAtIndex(0)
    expect(step + ": its edit box", (edit.getRoleName(), edit.name), ("text", "Name:"))
    wait_for(step + ": the edit box has the focus", lambda: "focused" in states(edit))
    step = "keys into the dialog's edit box"
    xdotool("type", "--delay", "50", "Ann")
    wait_for(step, lambda: text_of(edit) == "Ann")
    expect(step + ": the character at the caret's left", edit.queryText().getTextAtOffset(2, 0), ("n", 2, 3))
    step = "ranges as long as a client may ask"
    for obj in (edit, dialog_form.getChildAtIndex(2)):
        box = tuple(obj.queryText().getRangeExtents(0, 2 ** 31 - 1, pyatspi.DESKTOP_COORDS))
        expect(f"{step}: {obj.name}", box, (0, 0, 0, 0))
    expect(step + ": the program still answers", text_of(edit), "Ann")

    step = "a client that holds every key"
    open(stall_log, "w", encoding="utf-8").close()
    stalled = subprocess.Popen([sys.executable, __file__, "stall", stall_log, "2"])
    try:
        deadline = time.monotonic() + 10
        while "listening" not in open(stall_log, encoding="utf-8").read():
            if time.monotonic() > deadline:
                fail(step, "the stalling client did not start")
            time.sleep(0.05)
        xdotool("type", "--delay", "50", "bcdefg")
        wait_for(step + ": every key arrives", lambda: text_of(edit) == "Annbcdefg", seconds=20)
        # Time for the held client to take a second key, had one been offered.
        time.sleep(2.5)
        heard = [line for line in open(stall_log, encoding="utf-8").read().splitlines() if line.startswith("heard ")]
        expect(step + ": the keys the stalled client heard", heard, ["heard b"])
    finally:
        stalled.kill()
        stalled.wait()
    print("PASS: an action's modal dialog, keys while it is open, long ranges and a stalled client")


def stall(log, seconds):
    global pyatspi
    import pyatspi as module
    pyatspi = module
    out = open(log, "w", encoding="utf-8", buffering=1)

    def hold(event):
        if event.type == pyatspi.KEY_PRESSED_EVENT:
            out.write(f"heard {event.event_string}\n")
            time.sleep(seconds)
        return False

    pyatspi.Registry.registerKeystrokeListener(
        hold, mask=pyatspi.allModifiers(), kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
        synchronous=True, preemptive=True)
    out.write("listening\n")
    pyatspi.Registry.start()


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "offcheck":
        offcheck(sys.argv[2], int(sys.argv[3]))
    elif len(sys.argv) == 2 and sys.argv[1] == "reappears":
        reappears()
    elif len(sys.argv) == 3 and sys.argv[1] == "defunct":
        defunct(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "wayland":
        wayland(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "dialog":
        dialog(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "stall":
        stall(sys.argv[2], float(sys.argv[3]))
    elif len(sys.argv) == 4 and sys.argv[1] == "session":
        session(sys.argv[2], sys.argv[3])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
