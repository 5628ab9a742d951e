#!/usr/bin/python3
"""Debian's Orca for a test, on the test's own display and buses.

  orca_private.py --debug-file=FILE

Orca as /usr/bin/orca starts it, with two differences a test needs:
  - it starts beside any Orca of the same user: other tests on the machine
    run their own at the same time, and Orca refuses to start while another
    runs (its --replace, which would start it, kills all the others);
  - its debug log, which records every utterance as "SPEECH OUTPUT", is
    written line by line (--debug-file keeps lines back in a buffer), so the
    test reads what Orca said as soon as it said it.
Debian's python3 is needed: Orca's modules live there.
"""

import sys

ORCA = "/usr/bin/orca"


def main():
    if len(sys.argv) != 2 or not sys.argv[1].startswith("--debug-file="):
        print(__doc__, file=sys.stderr)
        return 2
    log = sys.argv[1].split("=", 1)[1]
    with open(ORCA, encoding="utf-8") as f:
        code = compile(f.read(), ORCA, "exec")
    launcher = {"__name__": "orca_private", "__file__": ORCA}
    exec(code, launcher)  # defines Orca's main() and its helpers, runs nothing
    launcher["otherOrcas"] = lambda: []

    from orca import debug
    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(log, "w", encoding="utf-8", buffering=1)
    sys.argv = [ORCA]
    return launcher["main"]()


if __name__ == "__main__":
    sys.exit(main())
