#!/usr/bin/python3
"""A client on the accessibility bus that listens for the events a screen
reader hears, as BM_SpaceKeyStrokeAccessible needs: once it listens it
writes "listening" and then takes events until it is stopped. It asks
nothing back, so the benchmark measures the program's side alone.

  a11y_listener.py          events only: keys are not offered to the registry
  a11y_listener.py --keys   also a keystroke listener for every key, as a
                            screen reader registers it (synchronous), that
                            consumes none: each key is offered and answered"""

import sys

import pyatspi

if sys.argv[1:] not in ([], ["--keys"]):
    print(__doc__, file=sys.stderr)
    sys.exit(2)

count = 0


def listen(event):
    global count
    count += 1


def hear_key(event):
    return False


pyatspi.Registry.registerEventListener(
    listen, "object:state-changed", "focus:", "object:selection-changed", "object:active-descendant-changed",
    "object:text-changed", "object:property-change", "window:activate")
if sys.argv[1:] == ["--keys"]:
    pyatspi.Registry.registerKeystrokeListener(
        hear_key, mask=pyatspi.allModifiers(), kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
        synchronous=True, preemptive=True)
print("listening", flush=True)
try:
    pyatspi.Registry.start()
except KeyboardInterrupt:
    pass
sys.exit(0)
