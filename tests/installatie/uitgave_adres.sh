#!/usr/bin/env bash
# A release made for an address builds a program that looks for its updates
# at that address (and at the reserve address given beside it). The build is
# configured for real; compiling the program is left out: a stand-in cmake
# passes the configuration through and puts a small program where the build
# would put the program, which the script then packs and signs.
#   uitgave_adres.sh SOURCE_FOLDER SECRET_KEY PUBLIC_KEY PROGRAM
set -euo pipefail
bron=$1 sleutel=$2 publiek=$3 programma=$4
werk=$(mktemp -d /tmp/zindra-uitgave-XXXXXX)
trap 'rm -rf "$werk"' EXIT
faal() { echo "uitgave_adres: $*" >&2; exit 1; }

echte=$(command -v cmake)
mkdir -p "$werk/bin"
cat >"$werk/bin/cmake" <<W
#!/usr/bin/env bash
if [[ \$1 == --build ]]; then
  mkdir -p "\$2/app" && cp "$programma" "\$2/app/zindra"
else
  exec "$echte" "\$@" -DZINDRA_GUI=OFF
fi
W
chmod +x "$werk/bin/cmake"

PATH=$werk/bin:$PATH bash "$bron/scripts/uitgave" --sleutel "$sleutel" --publiek "$publiek" \
  --adres https://uitgaven.voorbeeld.test/zindra/ --reserve https://reserve.voorbeeld.test --uit "$werk/uit" \
  --bouwmap "$werk/bouw" >"$werk/uitgave.log" 2>&1 || { cat "$werk/uitgave.log"; faal "de uitgave mislukte"; }

instellingen=$werk/bouw/app/config/gegenereerd/app/config/bouwinstellingen.hpp
[[ -f $instellingen ]] || faal "de build had geen instellingen"
grep -qF '"https://uitgaven.voorbeeld.test/zindra\n"' "$instellingen" ||
  faal "het programma zoekt niet op het adres van de uitgave: $(grep -F https:// "$instellingen")"
grep -qF '"https://reserve.voorbeeld.test/reserve\n"' "$instellingen" ||
  faal "het programma zoekt niet op het reserveadres: $(grep -F https:// "$instellingen")"
grep -qF '"adres": "https://uitgaven.voorbeeld.test/zindra/download/zindra-' "$werk/uit/latest.json" ||
  faal "de lijst wijst niet naar het pakket onder het adres: $(cat "$werk/uit/latest.json")"
minisign -V -p "$publiek" -m "$werk"/uit/download/*.tar.gz >/dev/null || faal "de handtekening klopt niet"
echo "uitgave_adres: een uitgave voor een adres zoekt daar naar updates"
