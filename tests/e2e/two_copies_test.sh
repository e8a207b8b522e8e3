#!/usr/bin/env bash
# Two copies of the game on one data folder: each finishes Practice 1 at the same time. One
# saves; the other, locked out of the folder, says so and exits 5; or, when one was done
# before the other began, both save. Either way the balance holds every reward that was
# saved and no reward is lost without a word. Copies started together on an empty folder
# never set aside a damaged file or fail to make the store.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
here=$(dirname "$0")
fail() { echo "FAIL: $1"; for f in "$tmp"/*.err; do echo "== $f"; grep -v '^park$' "$f" | tail -5; done; exit 1; }
grep -v '^store TotalScore' "$here/playtest_practice1.script" > "$tmp/practice1.script"
echo quit >> "$tmp/practice1.script"
coins() { printf 'print\n' | "$bin" --headless --data-dir "$1" --script - 2>/dev/null | sed -n 's/.*"TotalScore":\([0-9]*\).*/\1/p'; }

for trial in 1 2 3; do
  data=$tmp/data$trial
  printf 'store TotalScore 500\nframes 1\n' | "$bin" --headless --data-dir "$data" --script - >/dev/null 2>&1 ||
    fail "seeding trial $trial"
  "$bin" --headless --data-dir "$data" --script "$tmp/practice1.script" >"$tmp/a.out" 2>"$tmp/a.err" & a=$!
  "$bin" --headless --data-dir "$data" --script "$tmp/practice1.script" >"$tmp/b.out" 2>"$tmp/b.err" & b=$!
  wait $a; ra=$?
  wait $b; rb=$?
  want=500
  for copy in a b; do
    rc=$ra; [ $copy = b ] && rc=$rb
    if [ $rc = 0 ]; then
      want=$((want + 1000))
    elif [ $rc = 5 ]; then
      grep -q 'progress was not saved: another copy of the game is using the save folder' "$tmp/$copy.err" ||
        fail "copy $copy exited 5 without saying why"
      grep -q '"notice":"Progress is not being saved: another copy' "$tmp/$copy.out" ||
        fail "copy $copy was not told in the game"
    else
      fail "copy $copy exited $rc"
    fi
  done
  [ $ra = 0 ] || [ $rb = 0 ] || fail "neither copy saved"
  got=$(coins "$data")
  [ "$got" = "$want" ] || fail "trial $trial: $got coins saved, the copies that saved earned $want"
done

for trial in $(seq 1 10); do
  data=$tmp/empty$trial
  pids=()
  for copy in 1 2 3; do
    printf 'store copy%s 1\nframes 2\n' $copy | "$bin" --headless --data-dir "$data" --script - \
      >/dev/null 2>"$tmp/e$copy.err" & pids+=($!)
  done
  saved=0
  for copy in 1 2 3; do
    wait "${pids[$((copy - 1))]}"; rc=$?
    [ $rc = 0 ] && saved=$((saved + 1))
    [ $rc = 0 ] || [ $rc = 5 ] || fail "empty folder, trial $trial: copy $copy exited $rc"
    ! grep -qE 'damaged|cannot create|cannot open' "$tmp/e$copy.err" || fail "empty folder, trial $trial: copy $copy"
  done
  [ $saved -ge 1 ] || fail "empty folder, trial $trial: nobody saved"
  ! ls "$data" | grep -q damaged || fail "empty folder, trial $trial: a damaged file was set aside"
  keys=$(printf 'print\n' | "$bin" --headless --data-dir "$data" --script - 2>/dev/null | grep -o '"copy[0-9]":1' | wc -l)
  [ "$keys" = $saved ] || fail "empty folder, trial $trial: $saved copies saved, $keys keys kept"
done
echo ok
