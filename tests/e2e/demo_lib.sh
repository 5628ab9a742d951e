# Helpers of the end-to-end tests of the demonstration program, on any
# window system: its --echo-report reports checked step by step, and the
# session of keys and clicks that each display's test works it through.
# Sourced after lib.sh, never run.
#
#   e2e_demo_watch NAME            the demo spawned last (e2e_spawn NAME ...) is the one
#                                  the functions below check, from its first report
#   e2e_demo_expect STEP <<REPORTS the next reports, in demo_check.py's short form
#                                  (EVENT SENDER, then Checked and SelChar of PickChar1
#                                  and of PickChar2, then Checked of CheckBox1). Each
#                                  step starts where the expected reports of the one
#                                  before ended, so a late or extra report fails the
#                                  next step. Failures name $E2E_PHASE, the part of the
#                                  test that runs, and STEP.
#   e2e_demo_expect_start          the reports at start, filled by the two OnClick of
#                                  Loaded
#   e2e_demo_no_more_reports       fails if the demo reported more than was expected
#   e2e_demo_session               works the demo from its start, PickChar1 focused, with
#                                  keys and clicks, each step checked: Space and
#                                  Shift+Space, typed characters (two not listed, which
#                                  ring the bell), the caption's accelerator, Tab, Enter
#                                  moving on, clicks on both pick boxes and the check
#                                  box, a double click, Alt+C
#       The test defines the input of its display for it:
#         demo_key COMBO...        taps each COMBO (space, y, Tab, alt+c)
#         demo_keydown KEY         holds KEY (shift); demo_keyup KEY lets it go
#         demo_click NAME          a left click at the centre of NAME's box
#         demo_double_click NAME   a double click there

E2E_DEMO_PID=""
E2E_DEMO_OUT=""
E2E_DEMO_ERR=""
E2E_DEMO_SEEN=0
E2E_PHASE=""
E2E_DEMO_CHECK="$(dirname "${BASH_SOURCE[0]}")/demo_check.py"

e2e_demo_watch() {
  E2E_DEMO_PID=$E2E_PID
  E2E_DEMO_OUT="$E2E_TMP/$1.out"
  E2E_DEMO_ERR="$E2E_TMP/$1.err"
  E2E_DEMO_SEEN=0
}

e2e_demo_expect() {
  local step="$E2E_PHASE: $1" want
  want=$(cat)
  # Generous for the sanitizer build.
  if ! python3 "$E2E_DEMO_CHECK" reports "$E2E_DEMO_OUT" "$E2E_DEMO_SEEN" "$step" 8 "$E2E_DEMO_PID" <<<"$want"; then
    if [ -s "$E2E_DEMO_ERR" ]; then
      echo "--- the demo's standard error:" >&2
      head -n 60 "$E2E_DEMO_ERR" >&2
    fi
    e2e_fail "$step (expected and seen reports above)"
  fi
  E2E_DEMO_SEEN=$((E2E_DEMO_SEEN + $(grep -c '[^[:space:]]' <<<"$want")))
}

e2e_demo_expect_start() {
  e2e_demo_expect "the report is filled at start, by the two OnClick of Loaded" <<'R'
OnClick PickChar1  False 0  False 1  False
OnClick PickChar2  False 0  False 1  False
R
}

e2e_demo_no_more_reports() {
  local all
  all=$(python3 "$E2E_DEMO_CHECK" count "$E2E_DEMO_OUT")
  [ "$all" -eq "$E2E_DEMO_SEEN" ] || e2e_fail "$E2E_PHASE: $((all - E2E_DEMO_SEEN)) reports more than expected at the end"
}

e2e_demo_session() {
  demo_key space
  e2e_demo_expect "a Space tap on PickChar1 steps 0 to 1, one OnClick after the key-up" <<'R'
OnKeyDown PickChar1  F... 0  False 1  False
OnKeyUp   PickChar1  False 0  False 1  False
OnClick   PickChar1  True 1  False 1  False
R

  # Space is released while Shift is still held.
  demo_keydown shift
  demo_key space
  demo_keyup shift
  e2e_demo_expect "Shift+Space steps PickChar1 back to 0" <<'R'
OnKeyDown PickChar1  T... 1  False 1  False
OnKeyDown PickChar1  T... 1  False 1  False
OnKeyUp   PickChar1  True 1  False 1  False
OnClick   PickChar1  False 0  False 1  False
OnKeyUp   PickChar1  False 0  False 1  False
R

  demo_key y
  e2e_demo_expect "typing y selects Y (folded), Checked True" <<'R'
OnKeyDown PickChar1  F... 0  False 1  False
OnClick   PickChar1  True Y  False 1  False
OnKeyUp   PickChar1  True Y  False 1  False
R

  demo_key n
  e2e_demo_expect "typing n selects N, Checked False" <<'R'
OnKeyDown PickChar1  T... Y  False 1  False
OnClick   PickChar1  False N  False 1  False
OnKeyUp   PickChar1  False N  False 1  False
R

  demo_key z q
  e2e_demo_expect "typing z and q (not listed in any case) changes nothing and fires no OnClick" <<'R'
OnKeyDown PickChar1  F... N  False 1  False
OnKeyUp   PickChar1  False N  False 1  False
OnKeyDown PickChar1  F... N  False 1  False
OnKeyUp   PickChar1  False N  False 1  False
R

  # Taken as the accelerator, so it never reaches the key press (where "p",
  # not listed, would ring the bell).
  demo_key p
  e2e_demo_expect "typing p, PickChar1's accelerator, steps it forward from N to Y" <<'R'
OnKeyDown PickChar1  F... N  False 1  False
OnClick   PickChar1  True Y  False 1  False
OnKeyUp   PickChar1  True Y  False 1  False
R

  demo_key Tab
  e2e_demo_expect "Tab moves the focus to PickChar2, which reports the release" <<'R'
OnKeyUp   PickChar2  True Y  False 1  False
R

  demo_key space
  e2e_demo_expect "a Space tap on PickChar2 steps the day from 1 to 2" <<'R'
OnKeyDown PickChar2  True Y  F... 1  False
OnKeyUp   PickChar2  True Y  False 1  False
OnClick   PickChar2  True Y  True 2  False
R

  demo_key Return
  e2e_demo_expect "Enter on PickChar2 (pcmEnterNext) moves the focus on, no OnClick; CheckBox1 reports the release" <<'R'
OnKeyDown PickChar2  True Y  T... 2  False
OnKeyUp   CheckBox1  True Y  True 2  False
R

  demo_click PickChar1
  e2e_demo_expect "a left click on PickChar1 (pcmClickChecked) steps it from Y round to 0" <<'R'
OnMouseDown PickChar1  T... Y  True 2  False
OnClick     PickChar1  False 0  True 2  False
OnMouseUp   PickChar1  False 0  True 2  False
R

  # The second press of a double click marks no click, so the pick box
  # steps once. Its first press comes past the double-click time after the
  # click before.
  sleep 0.6
  demo_double_click PickChar1
  e2e_demo_expect "a double click on PickChar1 steps it once, from 0 to 1" <<'R'
OnMouseDown PickChar1  F... 0  True 2  False
OnClick     PickChar1  True 1  True 2  False
OnMouseUp   PickChar1  True 1  True 2  False
OnMouseDown PickChar1  T... 1  True 2  False
OnMouseUp   PickChar1  True 1  True 2  False
R

  demo_click PickChar2
  e2e_demo_expect "a left click on PickChar2 fires OnClick once and does not step" <<'R'
OnMouseDown PickChar2  True 1  T... 2  False
OnClick     PickChar2  True 1  True 2  False
OnMouseUp   PickChar2  True 1  True 2  False
R

  demo_click CheckBox1
  e2e_demo_expect "a left click on CheckBox1 checks it" <<'R'
OnMouseDown CheckBox1  True 1  True 2  F...
OnClick     CheckBox1  True 1  True 2  True
OnMouseUp   CheckBox1  True 1  True 2  True
R

  # Key-downs of Alt and of C, the accelerator's toggle, then the releases,
  # in either order.
  demo_key alt+c
  e2e_demo_expect "Alt+C, CheckBox1's accelerator, unchecks it" <<'R'
OnKeyDown CheckBox1  True 1  True 2  T...
OnKeyDown CheckBox1  True 1  True 2  T...
OnClick   CheckBox1  True 1  True 2  False
OnKeyUp   CheckBox1  True 1  True 2  False
OnKeyUp   CheckBox1  True 1  True 2  False
R
}
