# Helpers shared by the whole-process benchmarks (bench/verbruik, bench/getoond):
# process trees and their CPU ticks, starting the program in a fresh home with a
# data file of its own, and ending it. Sourced; $exe names the program.

tik=$(getconf CLK_TCK)
boom() {  # $1 and all its descendants
  local p=$1 k
  echo "$p"
  for k in $(pgrep -P "$p" || true); do boom "$k"; done
}
cpu_tikken() {  # summed user+system ticks of the processes
  local s=0 p
  for p in "$@"; do s=$((s + $(awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null || echo 0))); done
  echo $s
}
procent() { awk -v t="$1" -v k="$tik" -v s="$2" 'BEGIN { printf "%.3f", 100 * t / k / s }'; }

start_app() {  # $1 home, rest: arguments
  local thuis=$1
  shift
  HOME=$thuis XDG_DATA_HOME=$thuis/data XDG_STATE_HOME=$thuis/state XDG_CONFIG_HOME=$thuis/config \
    XDG_CACHE_HOME=$thuis/cache "$exe" "$@" >/dev/null 2>&1 </dev/null &
  echo $!
}
stop_pid() {  # ends the application (and so its children) or the bare window
  # The watchdog would bring a program that ended on a signal back (holding
  # the session bus name the next run needs), and so would a reserve of the
  # program or of the watchdog that outlives them: they are held still until
  # the program is gone, then ended.
  local w=() r=() h
  mapfile -t w < <(pgrep -P "$1" -x zindra-waakhond || true)
  for h in "$1" "${w[@]}"; do
    mapfile -t -O "${#r[@]}" r < <( (pgrep -P "$h" -f -- '--reserve'; pgrep -P "$h" -x zindra-reserve) | sort -u || true)
  done
  w+=("${r[@]}")
  ((${#w[@]})) && kill -STOP "${w[@]}" 2>/dev/null
  kill -TERM "$1" 2>/dev/null || true
  # Started in a command substitution, the program is no child of this shell:
  # wait for it to be gone (a next run must not meet it on the bus).
  local i
  for i in $(seq 100); do
    [[ -e /proc/$1 && $(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) != Z ]] || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  ((${#w[@]})) && kill -KILL "${w[@]}" 2>/dev/null
  return 0
}
# A data file of a user past the welcome, at the hearth or with a round that
# burns for another hour.
gegevens() {  # $1 home, $2 haard | brandt
  local map=$1/data/nl.zindra.app nu staat='"phase":"atHearth"'
  nu=$(($(date +%s) * 1000))
  [[ $2 == brandt ]] && staat=$(printf '"phase":"burning","roundStartedAt":%d,"roundEndsAt":%d' "$((nu - 60000))" "$((nu + 3600000))")
  mkdir -p "$map"
  printf '{"staat":{%s},"voorkeuren":{"ingewerkt":true,"slotToken":"%s"}}' "$staat" \
    0123456789abcdef0123456789abcdef >"$map/zindra.json"
}

declare -A uit
noteer() { uit[$1]+="$2 "; }
mediaan() { tr ' ' '\n' <<<"${uit[$1]:-}" | grep -v '^$' | sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print "?"; else if (NR % 2) print a[(NR + 1) / 2]; else printf "%.3f", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }


# Per thread: "tid<TAB>process|thread<TAB>ns on the CPU" for every thread of
# the processes, from schedstat (the ticks of stat are 10 ms coarse, too
# coarse for a loop that should cost a few ms a minute).
draad_stand() {
  local p t ns
  for p in "$@"; do
    for t in /proc/"$p"/task/*; do
      read -r ns _ <"$t/schedstat" 2>/dev/null || continue
      printf '%s\t%s|%s\t%s\n' "${t##*/}" "$(cat "/proc/$p/comm" 2>/dev/null)" "$(cat "$t/comm" 2>/dev/null)" "$ns"
    done
  done
}
# From two draad_stand files and the seconds between them: "process|thread<TAB>% of a core",
# threads of one name summed; a thread started in between counts from zero.
draad_procent() {  # $1 before, $2 after, $3 seconds
  awk -F'\t' -v s="$3" 'NR == FNR { voor[$1] = $3; next }
    { som[$2] += $3 - ($1 in voor ? voor[$1] : 0) }
    END { for (k in som) printf "%s\t%.4f\n", k, 100 * som[k] / 1e9 / s }' "$1" "$2"
}
