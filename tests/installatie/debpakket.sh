#!/usr/bin/env bash
# The Debian package: built by CPack from the build folder $1, unpacked with
# dpkg -x into a throw-away root, its files checked, and its program started
# on an X server of its own with a fresh home: it runs, and says that it
# cannot update itself there (the package manager owns its files).
set -euo pipefail
bouw=$1
werk=$(mktemp -d /tmp/zindra-deb-XXXXXX)
xvfb=
opruimen() {
  # The program, its watchdog, its reserves and its desktop service, found by
  # their executable under our root. A reserve brings the program back when
  # it and its watchdog vanish: each round holds all still before it ends
  # them, and the rounds go on until none is left (a process a reserve
  # started between a look and the stop is found in the next).
  local p eigen
  for _ in $(seq 1 100); do
    eigen=()
    for p in /proc/[0-9]*; do
      [[ "$(readlink "$p/exe" 2>/dev/null)" == "$werk/root/usr/lib/zindra/"zindra* ]] && eigen+=("${p#/proc/}")
    done
    ((${#eigen[@]})) || break
    kill -STOP "${eigen[@]}" 2>/dev/null || true
    kill -KILL "${eigen[@]}" 2>/dev/null || true
    sleep 0.1
  done
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
  # The session's helpers that the program's bus started (accessibility,
  # settings) may still write into the home for a moment after it ended.
  for _ in $(seq 1 50); do
    rm -rf "$werk" 2>/dev/null && return 0
    sleep 0.1
  done
  rm -rf "$werk"
}
trap opruimen EXIT
faal() { echo "debpakket: $*" >&2; exit 1; }

(cd "$bouw" && cpack -G DEB -B "$werk/pakket" >"$werk/cpack.log" 2>&1) || { cat "$werk/cpack.log"; faal "cpack mislukte"; }
deb=$(ls "$werk"/pakket/*.deb)
dpkg-deb -f "$deb" Package | grep -qx zindra || faal "het pakket heet geen zindra"
dpkg-deb -f "$deb" Depends | grep -q libwebkit2gtk-4.1 || faal "het pakket noemt WebKitGTK niet als afhankelijkheid"
# The macOS-shaped adapters (and their bundle reader) are for the tests only.
if dpkg-deb -f "$deb" Depends | grep -q libplist; then faal "het pakket hangt af van libplist"; fi
dpkg -x "$deb" "$werk/root"
r=$werk/root/usr
[[ -x $r/lib/zindra/zindra && ! -L $r/lib/zindra/zindra ]] || faal "/usr/lib/zindra/zindra ontbreekt"
[[ -x $r/lib/zindra/zindra-bureaudienst ]] || faal "/usr/lib/zindra/zindra-bureaudienst ontbreekt"
for vorm in klassiek module; do
  grep -q '"uuid": "zindra@zindra.nl"' "$r/lib/zindra/gnome-uitbreiding/$vorm/zindra@zindra.nl/metadata.json" ||
    faal "de GNOME-uitbreiding ($vorm) ontbreekt"
done
[[ "$(readlink "$r/bin/zindra")" == ../lib/zindra/zindra ]] || faal "/usr/bin/zindra is geen link naar het programma"
[[ ! -e $r/lib/zindra/.zindra-installatie ]] || faal "het pakket draagt het merk van een eigen installatie"
grep -qx 'Exec=/usr/bin/zindra' "$r/share/applications/nl.zindra.app.desktop" || faal "de desktop-ingang start /usr/bin/zindra niet"
grep -qx 'Icon=nl.zindra.app' "$r/share/applications/nl.zindra.app.desktop" || faal "de desktop-ingang noemt het icoon niet"
grep -qx 'TryExec=/usr/bin/zindra' "$r/share/applications/nl.zindra.app.desktop" || faal "de desktop-ingang mist TryExec"
[[ -s $r/share/icons/hicolor/scalable/apps/nl.zindra.app.svg ]] || faal "het icoon ontbreekt"

# An X server of its own, on a free display.
Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 5>"$werk/scherm" >/dev/null 2>&1 </dev/null &
xvfb=$!
for _ in $(seq 1 200); do
  [[ -s "$werk/scherm" ]] && break
  sleep 0.1
done
nummer=$(head -n1 "$werk/scherm")
[[ -n "$nummer" ]] || faal "Xvfb startte niet"
home=$werk/home
mkdir -p "$home"
env -i PATH="$PATH" HOME="$home" DISPLAY=":$nummer" LIBGL_ALWAYS_SOFTWARE=1 \
  setsid "$r/bin/zindra" --verborgen >"$werk/programma.log" 2>&1 </dev/null &
disown
log=$home/.local/share/nl.zindra.app/zindra.log
for _ in $(seq 1 300); do
  grep -q 'bijwerken kan hier niet' "$log" 2>/dev/null && break
  sleep 0.1
done
grep -q ' INFO  Zindra 1.0.0 start (linux)' "$log" 2>/dev/null || { cat "$werk/programma.log" "$log" 2>/dev/null; faal "het programma startte niet"; }
grep -q ' INFO  .*bureaudienst gestart' "$log" || { cat "$log"; faal "het programma startte zijn bureaudienst niet"; }
grep -q ' INFO  bijwerken kan hier niet: deze kopie zoekt niet naar nieuwe versies' "$log" ||
  { cat "$log"; faal "het programma zegt niet dat het zichzelf hier niet bijwerkt"; }
echo "debpakket: $(basename "$deb") gebouwd, uitgepakt en gestart"
