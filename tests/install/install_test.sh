#!/usr/bin/env bash
# cmake --install into a temporary prefix: every file in its place, and the installed game
# starts headless and plays from its own copy of the content, not the source tree's.
#   install_test.sh BUILD_DIR
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $1"; exit 1; }
cmake --install "$build" --prefix "$prefix/usr" >"$prefix/install.log" 2>&1 || { cat "$prefix/install.log"; fail "install"; }
usr=$prefix/usr
for f in bin/parking share/parking/assets/scenes/Menu.json share/parking/assets/prefabs/player_car.json share/parking/assets/shaders/lit.frag \
         share/applications/org.parking.Parking.desktop share/metainfo/org.parking.Parking.metainfo.xml \
         share/doc/parking/LICENSE; do
  [ -f "$usr/$f" ] || fail "$f is not installed"
done
[ -x "$usr/bin/parking" ] || fail "bin/parking cannot be run"
readelf -S "$usr/bin/parking" | grep -q '\.debug_info\|\.symtab' && fail "bin/parking is installed with its debug information"
for s in 16 24 32 48 64 128 256 512; do
  icon=$usr/share/icons/hicolor/${s}x${s}/apps/org.parking.Parking.png
  [ -f "$icon" ] || fail "no ${s}x${s} icon"
  # A PNG of that size: the width and height sit at bytes 16-23 of its header.
  [ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$s" "$s")" ] || fail "the ${s}x${s} icon is another size"
done
grep -q '^Icon=org.parking.Parking$' "$usr/share/applications/org.parking.Parking.desktop" || fail "the desktop entry names another icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$usr/share/applications/org.parking.Parking.desktop" || fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$usr/share/metainfo/org.parking.Parking.metainfo.xml" >/dev/null || fail "appstreamcli validate"
fi

printf 'frames 306\nprint\ntap play\nframes 1\nprint\n' > "$prefix/play.script"
out=$(cd / && "$usr/bin/parking" --headless --data-dir "$prefix/data" --script "$prefix/play.script" 2>"$prefix/err")
[ $? = 0 ] || { cat "$prefix/err"; fail "the installed game did not run"; }
echo "$out" | head -1 | grep -q '"scene":"Menu"' || fail "no main menu: $out"
echo "$out" | tail -1 | grep -q '"scene":"ModeSelection"' || fail "play did not lead on: $out"

# Its content is the installed copy: a broken menu there stops the game, naming that file.
echo '{' > "$usr/share/parking/assets/scenes/Menu.json"
(cd / && "$usr/bin/parking" --headless --data-dir "$prefix/data" --script "$prefix/play.script" >/dev/null 2>"$prefix/err")
code=$?
[ $code = 3 ] || fail "a broken installed scene gave exit $code, not 3"
grep -q "$usr/share/parking/assets/scenes/Menu.json" "$prefix/err" || { cat "$prefix/err"; fail "the error does not name the installed file"; }
echo ok
