#!/usr/bin/python3
"""A client on the accessibility bus that listens for the events a screen
reader hears, as BM_SpaceKeyStrokeAccessible needs: once it listens it
writes "listening" and then takes events until it is stopped. It asks
nothing back, so the benchmark measures the program's side alone."""

import sys

import pyatspi

count = 0


def listen(event):
    global count
    count += 1


pyatspi.Registry.registerEventListener(
    listen, "object:state-changed", "focus:", "object:selection-changed", "object:active-descendant-changed",
    "object:text-changed", "object:property-change", "window:activate")
print("listening", flush=True)
try:
    pyatspi.Registry.start()
except KeyboardInterrupt:
    pass
sys.exit(0)
