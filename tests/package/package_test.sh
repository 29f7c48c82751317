#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks it with the Debian and desktop tools,
# unpacks it into a temporary root and runs the programs from there, as an installed copy:
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work" # the settings check below runs the program as nobody
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$work/out/sumora_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb; got: $(ls "$work/out")"
echo "built $(basename "$deb")"

# Dependencies come from the binaries, not from a list.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6network6 libcrypto++8 librhash0 libisal2 libc6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian reports errors"; }
grep -E '^[EW]: ' "$work/lintian.log" && fail "lintian reports errors or warnings"

root="$work/root"
dpkg-deb -x "$deb" "$root"
usr="$root/usr"
for f in bin/sumora bin/sumorasum \
  share/sumora/History.txt share/sumora/Copyrights.txt share/sumora/UserGuide.md \
  share/sumora/Languages/sumora.de.po share/sumora/Languages/Flags/de.png \
  "share/sumora/file-manager/Sumora checksums" \
  share/applications/io.github.sumora.Sumora.desktop share/metainfo/io.github.sumora.Sumora.metainfo.xml \
  share/icons/hicolor/scalable/apps/sumora.svg \
  share/kio/servicemenus/sumora.desktop share/nemo/actions/sumora.nemo_action \
  share/man/man1/sumora.1.gz share/man/man1/sumorasum.1.gz \
  share/doc/sumora/copyright share/doc/sumora/changelog.gz; do
  [ -e "$usr/$f" ] || fail "missing /usr/$f"
done
for size in 16 32 48 64 128 256; do
  icon="$usr/share/icons/hicolor/${size}x${size}/apps/sumora.png"
  [ -f "$icon" ] || fail "missing icon $size"
  # The PNG header holds width and height as big-endian 32-bit numbers at bytes 16 and 20.
  [ "$(od -An --endian=big -tu4 -j16 -N8 "$icon" | tr -s ' ')" = " $size $size" ] ||
    fail "icon $size is not ${size}x${size}"
done
[ -x "$usr/share/sumora/file-manager/Sumora checksums" ] || fail "the script is not executable"

desktop-file-validate "$usr/share/applications/io.github.sumora.Sumora.desktop" ||
  fail "desktop-file-validate"
grep -q '^Exec=sumora %F$' "$usr/share/applications/io.github.sumora.Sumora.desktop" ||
  fail "the desktop entry does not open files"
appstreamcli validate --no-net "$usr/share/metainfo/io.github.sumora.Sumora.metainfo.xml" ||
  fail "appstreamcli validate"
# The AppStream id is the desktop entry's name, and both are the files' names.
metainfo="$usr/share/metainfo/io.github.sumora.Sumora.metainfo.xml"
grep -q '<id>io.github.sumora.Sumora</id>' "$metainfo" || fail "AppStream id"
grep -q '<launchable type="desktop-id">io.github.sumora.Sumora.desktop</launchable>' "$metainfo" ||
  fail "AppStream launchable"
# The MIT licence, named alike by the AppStream data and the copyright file, whose text is the
# project's LICENSE.
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "AppStream project_license"
copyright="$usr/share/doc/sumora/copyright"
[ "$(sed -n '/^Files: \*$/,/^$/s/^License: //p' "$copyright")" = MIT ] ||
  fail "the copyright file does not license the program under MIT"
# The last License paragraph holds LICENSE's text below its title and copyright line.
src=$(cd "$(dirname "$0")/../.." && pwd)
expected=$(tail -n +5 "$src/LICENSE" | sed 's/^$/./; s/^/ /')
actual=$(awk '/^License: MIT$/ { text = ""; on = 1; next } on { text = text $0 "\n" }
              END { printf "%s", text }' "$copyright")
[ -n "$expected" ] && [ "$actual" = "$expected" ] ||
  fail "the copyright file's MIT text differs from LICENSE"
# No placeholder address reaches a user: not in the programs (the About box, the saved lists'
# header), the desktop data, the copyright file or the user guide.
grep -l 'example\.org' "$usr/bin/sumora" "$usr/bin/sumorasum" "$metainfo" \
  "$usr/share/applications/io.github.sumora.Sumora.desktop" "$usr/share/doc/sumora/copyright" \
  "$usr/share/sumora/UserGuide.md" && fail "a placeholder address is shipped"
for page in sumora sumorasum; do
  man -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null | grep . && fail "man page $page"
  man -l "$usr/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "^NAME" || fail "man page $page"
done

# The unpacked command-line tool: version and a digest, checked against coreutils.
out=$("$usr/bin/sumorasum" --version)
[[ "$out" == "sumorasum $version "* ]] || fail "sumorasum --version: $out"
printf 'abc' >"$work/abc.txt"
out=$("$usr/bin/sumorasum" -a MD5,SHA256 "$work/abc.txt")
expected="MD5 ($work/abc.txt) = $(md5sum "$work/abc.txt" | cut -d' ' -f1)
SHA256 ($work/abc.txt) = $(sha256sum "$work/abc.txt" | cut -d' ' -f1 | tr a-f A-F)"
[ "$out" = "$expected" ] || fail "sumorasum digest: $out"
# MD2 and RipeMD128 have no code but Crypto++'s, in a module the program opens from
# ../lib/TRIPLET/sumora (RFC 1319's and the RIPEMD authors' digests of "abc").
abc_crypto="MD2 (ABC) = da853b0d3f88d99b30283a69e6ded6bb
RipeMD128 (ABC) = C14A12199C66E4BA84636B0F69144C77"
out=$("$usr/bin/sumorasum" -a MD2,RipeMD128 "$work/abc.txt")
[ "$out" = "${abc_crypto//ABC/$work/abc.txt}" ] || fail "installed Crypto++ module: $out"

# The unpacked program finds its German catalogue in ../share/sumora.
export QT_QPA_PLATFORM=offscreen
out=$(LC_ALL=de_DE.UTF-8 "$usr/bin/sumora" --version)
[[ "$out" == "Sumora $version"* ]] || fail "sumora --version: $out"
[[ "$out" == *"Language: de (Deutsch) from $usr/share/sumora/Languages"* ]] ||
  fail "German catalogue not found: $out"

# An installed program keeps its settings per user, even where it could write beside itself
# (as root): a start, a stop, and the file is in the XDG folder.
runtime="$work/runtime"
mkdir -m 700 "$runtime"
run_and_stop() { # ENV... -- COMMAND...
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  env XDG_RUNTIME_DIR="$runtime" "${envs[@]}" "$@" &
  local pid=$!
  sleep 2
  kill -TERM "$pid"
  wait "$pid" || fail "exit status $? of $*"
}
run_and_stop HOME="$work/home" -- "$usr/bin/sumora" --new-window
[ -f "$work/home/.config/sumora/Settings.ini" ] || fail "no settings in ~/.config/sumora"
grep -q '^\[General\]' "$work/home/.config/sumora/Settings.ini" || fail "settings not written"
[ ! -e "$usr/bin/Settings.ini" ] || fail "settings written beside the installed program"
run_and_stop HOME="$work/home" XDG_CONFIG_HOME="$work/xdg" -- "$usr/bin/sumora" --new-window
[ -f "$work/xdg/sumora/Settings.ini" ] || fail "XDG_CONFIG_HOME not followed"

# The portable folder of a plain install stays as it was: everything side by side.
if grep -q '^SUMORA_PORTABLE:BOOL=ON$' "$build/CMakeCache.txt"; then
  portable="$work/portable"
  cmake --install "$build" --prefix "$portable" >/dev/null
  for f in sumora sumorasum sumora.png sumora.desktop History.txt Copyrights.txt \
    Languages/sumora.de.po Languages/Flags/de.png; do
    [ -e "$portable/$f" ] || fail "portable folder lacks $f"
  done
  [ ! -e "$portable/bin" ] && [ ! -e "$portable/share" ] || fail "package layout in the portable folder"
  grep -qx "Exec=\"$portable/sumora\" %F" "$portable/sumora.desktop" || fail "portable desktop entry"
  out=$("$portable/sumorasum" -a MD2,RipeMD128 "$work/abc.txt")
  [ "$out" = "${abc_crypto//ABC/$work/abc.txt}" ] || fail "portable Crypto++ module: $out"
  out=$(LC_ALL=de_DE.UTF-8 "$portable/sumora" --version)
  [[ "$out" == *"from $portable/Languages"* ]] || fail "portable catalogue: $out"
fi
echo "package checks passed"
