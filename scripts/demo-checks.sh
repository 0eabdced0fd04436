# Source-able helper: the record of a test that drives DemoLumora with
# scripts/demo-driver.sh, which it needs. Failed checks are counted in
# $failures and the test goes on; each keeps the capture it was seen in
# ($DEMO_SHOT_DIR/failure-N.png).
#
#   source scripts/demo-driver.sh; source scripts/demo-checks.sh
#   step "the dialog opens"
#   expect "the warning dialog" demo_dialog_shown FFC107
#   [ "$rc" -eq 0 ] || fail "DemoLumora exited with status $rc"
#   checks_done "real-window"    # exits 1 when any failed

failures=0

# step WHAT: where the test is, with the seconds since it started.
step() { echo "-- $* (at ${SECONDS} s)"; }

# fail WHAT: records a failure.
fail() {
  failures=$((failures + 1))
  local keep="$DEMO_SHOT_DIR/failure-$failures.png"
  cp "$DEMO_SHOT" "$keep" 2>/dev/null
  echo "FAILED: $* (capture: $keep)"
}

# expect DESCRIPTION CHECK...: waits for the look, records a failure if it
# never comes.
expect() {
  local what="$1"
  shift
  demo_wait "$@" || fail "$what"
}

# checks_done NAME: the outcome, as the test's exit status.
checks_done() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all $1 checks passed"
}
