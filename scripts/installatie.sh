# Shared by scripts/plaats and scripts/uitgave (source it): the install
# folder that Zindra owns, with one copy of the program per version in it and
# a link to the copy in use (app/basis/installatie.hpp):
#
#   ~/.local/lib/zindra/.zindra-installatie  the mark: this folder is Zindra's own
#   ~/.local/lib/zindra/versies/<id>/        a copy, made by maak_installatiemap:
#       zindra                               the program
#       zindra-bureaudienst                  its desktop service, started by it
#       zindra-waakhond                      its watchdog, started by it
#       gnome-uitbreiding/                   the GNOME Shell extension the service
#                                            installs for the user
#       .zindra-installatie                  the mark
#   ~/.local/lib/zindra/huidig               the copy in use: a link versies/<id>
#   ~/.local/lib/zindra/zindra               a link huidig/zindra, and so for each name
#   ~/.local/bin/zindra                      the launcher, a link ../lib/zindra/zindra
#   ~/.local/share/applications/nl.zindra.app.desktop
#   ~/.local/share/icons/hicolor/scalable/apps/nl.zindra.app.svg

installatie_bron=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Makes the folder $2 (named "zindra") holding the program $1, the desktop
# service and the small watchdog built beside it (the build makes all three),
# without their debugging symbols, and the mark. Without the small watchdog
# the program runs as its own, and the web engine it loads starts a thread
# before any line of ours: under a process limit that watchdog cannot start.
maak_installatiemap() {
  local programma=$1 doel=$2 naam dienst
  dienst=$(dirname "$programma")/zindra-bureaudienst
  mkdir -p "$doel"
  install -m 0755 "$programma" "$doel/zindra"
  [[ -x "$dienst" ]] && install -m 0755 "$dienst" "$doel/zindra-bureaudienst"
  [[ -x "$(dirname "$programma")/zindra-waakhond" ]] &&
    install -m 0755 "$(dirname "$programma")/zindra-waakhond" "$doel/zindra-waakhond"
  if [[ -d "$(dirname "$programma")/gnome-uitbreiding" ]]; then
    cp -R "$(dirname "$programma")/gnome-uitbreiding" "$doel/"
    chmod -R u=rwX,go=rX "$doel/gnome-uitbreiding"
  fi
  for naam in zindra zindra-bureaudienst zindra-waakhond; do
    if [[ -f "$doel/$naam" && "$(head -c 4 "$doel/$naam")" == $'\x7fELF' ]]; then
      strip --strip-debug "$doel/$naam"
    fi
  done
  : >"$doel/.zindra-installatie"
  chmod 0644 "$doel/.zindra-installatie"
}

# Makes the copy versies/$2 in the install folder $1 (whole, the slot held)
# the one in use: "huidig" swapped by one rename, then each name of the copy
# at the top made a link through it, the program's first. A folder of an
# earlier flat install moves aside for its link. Then everything else goes:
# other copies, leftovers, what lay in the folder.
neem_in_gebruik() {
  local map=$1 id=$2 naam pad weg houden
  koppel() {
    ln -sfn "$2" "$map/.$1.nieuw"
    mv -fT "$map/.$1.nieuw" "$map/$1"
  }
  koppel huidig "versies/$id"
  houden=(.zindra-installatie versies huidig zindra)
  [[ -L "$map/zindra" && "$(readlink "$map/zindra")" == huidig/zindra ]] || koppel zindra huidig/zindra
  for pad in "$map/versies/$id"/* "$map/versies/$id"/.[!.]*; do
    [[ -e "$pad" || -L "$pad" ]] || continue
    naam=${pad##*/}
    [[ "$naam" == zindra || "$naam" == .zindra-installatie ]] && continue
    houden+=("$naam")
    if [[ -d "$map/$naam" && ! -L "$map/$naam" ]]; then
      weg=$(mktemp -d "$map/.weg-XXXXXX")
      mv -T "$map/$naam" "$weg/$naam"
    fi
    koppel "$naam" "huidig/$naam"
  done
  for pad in "$map"/* "$map"/.[!.]* "$map/versies"/* "$map/versies"/.[!.]*; do
    [[ -e "$pad" || -L "$pad" ]] || continue
    naam=${pad##*/}
    if [[ "$pad" == "$map/versies/"* ]]; then
      [[ "$naam" == "$id" ]] && continue
    elif [[ " ${houden[*]} " == *" $naam "* ]]; then
      continue
    fi
    rm -rf "$pad"
  done
}

# A path as one argument of a desktop entry's Exec line: quoted when it holds
# anything but plain characters, with the entry's escapes.
exec_argument() {
  local a=$1
  if [[ "$a" =~ ^[A-Za-z0-9/._+-]+$ ]]; then
    printf '%s' "$a"
    return
  fi
  a=${a//\\/\\\\}
  a=${a//\"/\\\"}
  a=${a//\`/\\\`}
  a=${a//\$/\\\$}
  a=${a//%/%%}
  # The value's own escape for the backslashes the quoting introduced.
  a=${a//\\/\\\\}
  printf '"%s"' "$a"
}

# The desktop entry for a launcher path. TryExec names the launcher as a plain
# string value (only backslashes escaped), so a desktop skips the entry once
# the program is gone.
desktop_entry() {
  local exec pad sjabloon
  exec=$(exec_argument "$1")
  pad=${1//\\/\\\\}
  sjabloon=$(<"$installatie_bron/installatie/nl.zindra.app.desktop.in")
  sjabloon=${sjabloon//@STARTER@/"$exec"}
  printf '%s\n' "${sjabloon//@PROGRAMMA@/"$pad"}"
}
