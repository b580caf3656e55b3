# Shared by scripts/plaats and scripts/uitgave (source it): the install
# folder that Zindra owns and replaces as a whole when it updates itself.
#
#   ~/.local/lib/zindra/zindra               the program
#   ~/.local/lib/zindra/zindra-bureaudienst  its desktop service, started by it
#   ~/.local/lib/zindra/gnome-uitbreiding/   the GNOME Shell extension the service
#                                            installs for the user
#   ~/.local/lib/zindra/.zindra-installatie  the mark: this folder is Zindra's own
#   ~/.local/bin/zindra                      the launcher, a link to the program
#   ~/.local/share/applications/nl.zindra.app.desktop
#   ~/.local/share/icons/hicolor/scalable/apps/nl.zindra.app.svg

installatie_bron=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Makes the folder $2 (named "zindra") holding the program $1 and the desktop
# service built beside it (the build always makes both), without their
# debugging symbols, and the mark.
maak_installatiemap() {
  local programma=$1 doel=$2 naam dienst
  dienst=$(dirname "$programma")/zindra-bureaudienst
  mkdir -p "$doel"
  install -m 0755 "$programma" "$doel/zindra"
  [[ -x "$dienst" ]] && install -m 0755 "$dienst" "$doel/zindra-bureaudienst"
  if [[ -d "$(dirname "$programma")/gnome-uitbreiding" ]]; then
    cp -R "$(dirname "$programma")/gnome-uitbreiding" "$doel/"
    chmod -R u=rwX,go=rX "$doel/gnome-uitbreiding"
  fi
  for naam in zindra zindra-bureaudienst; do
    if [[ -f "$doel/$naam" && "$(head -c 4 "$doel/$naam")" == $'\x7fELF' ]]; then
      strip --strip-debug "$doel/$naam"
    fi
  done
  : >"$doel/.zindra-installatie"
  chmod 0644 "$doel/.zindra-installatie"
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

# The desktop entry for a launcher path.
desktop_entry() {
  local exec sjabloon
  exec=$(exec_argument "$1")
  sjabloon=$(<"$installatie_bron/installatie/nl.zindra.app.desktop.in")
  printf '%s\n' "${sjabloon//@STARTER@/"$exec"}"
}
