#!/usr/bin/env bash
# A Debian 12 whose only Node.js is Debian's own (18): the build still makes
# the lock page and the interface, with the newer Node.js that scripts/nodejs
# brings beside it. Debian's node 18 is unpacked from its packages, not
# installed; it reads some of its built-in modules from /usr/share/nodejs, so
# it runs in a mount namespace of its own with those files laid over
# /usr/share. That needs root: as another user this test is skipped.
#   node18.sh SOURCE_FOLDER
set -euo pipefail
bron=$1
if [[ $(id -u) -ne 0 ]]; then
  echo "node18: overslaan, alleen als root (een eigen mount-namespace)"
  exit 77
fi
werk=$(mktemp -d /tmp/zindra-node18-XXXXXX)
trap 'rm -rf "$werk"' EXIT
faal() { echo "node18: $*" >&2; exit 1; }

# Debian's node 18, and the npm 9 that Debian 12 ships beside it.
versie=$(apt-cache madison nodejs | awk -F' [|] ' '$2 ~ /^18\./ {print $2; exit}')
[[ -n "$versie" ]] || faal "Debian's nodejs 18 is in geen pakketlijst (apt-get update?)"
mkdir -p "$werk/debs" "$werk/n18/root" "$werk/n18/lagen/boven/nodejs" "$werk/n18/lagen/werk" "$werk/n18/bin"
(cd "$werk/debs" && apt-get download -qq "nodejs=$versie" "libnode108=$versie" node-acorn node-cjs-module-lexer \
  node-undici) >"$werk/apt.log" 2>&1 || { cat "$werk/apt.log"; faal "Debian's nodejs 18 ophalen mislukte"; }
for d in "$werk"/debs/*.deb; do dpkg -x "$d" "$werk/n18/root"; done
cp -a "$werk/n18/root/usr/share/nodejs/." "$werk/n18/lagen/boven/nodejs/"
cat >"$werk/n18/bin/node" <<'W'
#!/usr/bin/env bash
h=$(cd "$(dirname "$0")/.." && pwd)
exec unshare -m --propagation private -- bash -c '
  h=$1; shift
  mount -t overlay overlay -o lowerdir=/usr/share,upperdir=$h/lagen/boven,workdir=$h/lagen/werk /usr/share || exit 97
  export LD_LIBRARY_PATH=$h/root/usr/lib/x86_64-linux-gnu:$h/root/usr/lib/aarch64-linux-gnu${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
  exec "$h/root/usr/bin/node" "$@"' node "$h" "$@"
W
(cd "$werk" && npm pack -q npm@9 >/dev/null 2>&1 && mkdir -p n18/npm && tar -xzf npm-9*.tgz -C n18/npm --strip-components=1) ||
  faal "npm 9 ophalen mislukte"
for t in npm npx; do
  printf '#!/usr/bin/env bash\nh=$(cd "$(dirname "$0")/.." && pwd)\nexec "$h/bin/node" "$h/npm/bin/%s-cli.js" "$@"\n' "$t" \
    >"$werk/n18/bin/$t"
done
chmod +x "$werk"/n18/bin/*
export PATH=$werk/n18/bin:$PATH
[[ $(node --version) == v18.* ]] || faal "de uitgepakte node 18 draait niet: $(node --version 2>&1)"

# The machine's npm settings (here in the global npmrc of this npm 9, where
# Debian's npm has /etc/npmrc) must reach the npm brought beside it: a
# registry mirror, a proxy or a certificate authority may stand there.
mkdir -p "$werk/n18/root/usr/etc"
echo "editor=zindra-proef-editor" >"$werk/n18/root/usr/etc/npmrc"
[[ $(npm config get editor) == zindra-proef-editor ]] || faal "npm 9 leest zijn eigen globale npmrc niet"

# The build's node: its configuration (cmake/node.cmake, in a project of
# its own here) finds node 18 too old and brings its own, with which it runs
# the steps that need node; the lock page, which every build makes, is made.
mkdir -p "$werk/project"
cat >"$werk/project/CMakeLists.txt" <<W
cmake_minimum_required(VERSION 3.25)
project(nodeproef NONE)
include($bron/cmake/node.cmake)
add_custom_command(OUTPUT slot.html COMMAND \${ZINDRA_MET_NODE} bash $bron/ui/scripts/slotpagina slot.html VERBATIM)
add_custom_target(slotpagina ALL DEPENDS slot.html)
W
cmake -S "$werk/project" -B "$werk/bouw" -G Ninja >"$werk/cmake.log" 2>&1 ||
  { cat "$werk/cmake.log"; faal "configureren met node 18 mislukte"; }
eigen=$werk/bouw/node/bin
grep -q "Node.js: $eigen/node" "$werk/cmake.log" || { cat "$werk/cmake.log"; faal "de build nam niet de eigen Node.js"; }
cmake --build "$werk/bouw" >"$werk/slot.log" 2>&1 || { tail -30 "$werk/slot.log"; faal "de slotpagina bouwen mislukte"; }
grep -q '<script' "$werk/bouw/slot.html" || faal "de slotpagina draagt geen script"

PATH=$eigen:$PATH
# The interface's own tools with the node the build took.
[[ $(npm --version) == 10.* ]] || faal "npm hoort bij de eigen Node.js: $(npm --version)"
[[ $(npm config get editor) == zindra-proef-editor ]] ||
  faal "de eigen npm leest de npm-instellingen van de machine niet ($(npm config get globalconfig))"
(cd "$bron/ui" && npx vite build --logLevel error --outDir "$werk/dist" --emptyOutDir) >"$werk/vite.log" 2>&1 ||
  { tail -30 "$werk/vite.log"; faal "de interface bouwen mislukte"; }
[[ -s $werk/dist/index.html ]] || faal "de interface gaf geen index.html"
echo "node18: de slotpagina en de interface gebouwd met Node.js $(node --version) naast Debian's 18"
