#!/usr/bin/env bash
# Installs a finished build as a user would and checks what they get: both
# programs run from a scratch prefix (the desktop program finding its help
# there), DESTDIR is honoured, the desktop entry and the metainfo validate,
# the manual pages render, and the Debian package builds with its
# dependencies worked out.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-ci}
[ -f "$build/CMakeCache.txt" ] || { echo "no build in $build (configure and build first)"; exit 1; }
version=$(sed -n 's/^project(tarnwheel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

step() { echo "== $*"; }
fail() { echo "FAIL: $*"; exit 1; }

step "cmake --install --prefix $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }

desktop=$(find "$prefix/share/applications" -name '*.desktop')
if [ -z "$desktop" ] || [ "$(echo "$desktop" | wc -l)" -ne 1 ]; then
    fail "expected one desktop entry, found: $desktop"
fi
id=$(basename "$desktop" .desktop)
expected=(
    bin/tarnwheel bin/tarnwheel-cli
    share/tarnwheel/Tarnwhel.hlp
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
    share/man/man1/tarnwheel.1 share/man/man1/tarnwheel-cli.1
    share/bash-completion/completions/tarnwheel-cli
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/installed.txt"
printf '%s\n' "${expected[@]}" | sort >"$work/expected.txt"
if ! diff -u "$work/expected.txt" "$work/installed.txt"; then fail "the install holds other files than expected"; fi
for size in 16 22 24 32 48 64 128 256; do
    file "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size," ||
        fail "the ${size}x${size} icon is not a $size by $size PNG"
done
# The installed program must find its help through the data folder, not beside itself.
[ ! -e "$prefix/bin/Tarnwhel.hlp" ] || fail "a help file was installed beside the program"
echo "installed ${#expected[@]} files for $id"

step "DESTDIR"
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/tarnwheel-install-check >/dev/null
[ ! -e /opt/tarnwheel-install-check ] || fail "an install with DESTDIR wrote to the prefix itself"
(cd "$work/stage/opt/tarnwheel-install-check" && find . -type f | sed 's|^\./||' | sort) >"$work/staged.txt"
diff -u "$work/installed.txt" "$work/staged.txt" || fail "the DESTDIR install differs"
echo "the same files under \$DESTDIR/opt/tarnwheel-install-check"

step "both programs from the prefix"
# A fresh home, and a PATH without the build folder.
home="$work/home"
mkdir -p "$home"
run() { env -i HOME="$home" XDG_CONFIG_HOME="$home/.config" PATH=/usr/bin:/bin "$@"; }
[ "$(run "$prefix/bin/tarnwheel-cli" --version)" = "tarnwheel-cli $version" ] || fail "tarnwheel-cli --version"
[ "$(run "$prefix/bin/tarnwheel" --version)" = "tarnwheel $version" ] || fail "tarnwheel --version"
run "$prefix/bin/tarnwheel" --help | grep -q '^Usage: tarnwheel ' || fail "tarnwheel --help"
printf 'secret\n' >"$work/pass"
printf 'Meet me at noon.\n' >"$work/Notes.TXT"
run "$prefix/bin/tarnwheel-cli" encrypt --password-file "$work/pass" "$work/Notes.TXT"
run "$prefix/bin/tarnwheel-cli" info "$work/notes.txt" | grep -q "	BINARY$" || fail "the file was not encrypted"
run "$prefix/bin/tarnwheel-cli" decrypt --password-file "$work/pass" "$work/notes.txt"
[ "$(cat "$work/notes.txt")" = "Meet me at noon." ] || fail "the file did not decrypt to its text"
# A folder from a script: the password in the environment, the files below
# it encrypted and back, then destroyed without a question.
mkdir -p "$work/folder/sub"
printf 'one\n' >"$work/folder/a.txt"
printf 'two\n' >"$work/folder/sub/b.txt"
run TW_PASS=secret "$prefix/bin/tarnwheel-cli" encrypt -rq --password-env TW_PASS "$work/folder" ||
    fail "encrypt -r"
run "$prefix/bin/tarnwheel-cli" info -r "$work/folder" | grep -c "	BINARY$" | grep -qx 2 ||
    fail "encrypt -r did not encrypt both files"
run TW_PASS=secret "$prefix/bin/tarnwheel-cli" decrypt -rq --password-env TW_PASS "$work/folder" ||
    fail "decrypt -r"
[ "$(cat "$work/folder/sub/b.txt")" = "two" ] || fail "decrypt -r did not restore the text"
if run setsid -w "$prefix/bin/tarnwheel-cli" destroy "$work/folder/a.txt" </dev/null 2>/dev/null; then
    fail "destroy without a terminal or --yes went on"
fi
[ -f "$work/folder/a.txt" ] || fail "destroy without --yes destroyed a file"
run "$prefix/bin/tarnwheel-cli" destroy -rq --yes "$work/folder" </dev/null || fail "destroy -r --yes"
[ -z "$(find "$work/folder" -type f)" ] || fail "destroy -r left files behind"
bash tests/gui/smoke_test.sh "$prefix/bin/tarnwheel"

step "desktop entry and metainfo"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=tarnwheel %F' "$desktop" || fail "the desktop entry does not hand over files (%F)"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"

step "manual pages"
for page in "$prefix"/share/man/man1/*.1; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/page.txt" 2>"$work/page.err" || fail "man -l $page"
    if [ -s "$work/page.err" ]; then cat "$work/page.err"; fail "warnings rendering $page"; fi
    for section in NAME SYNOPSIS DESCRIPTION '[A-Z ]*OPTIONS' 'EXIT STATUS' 'SEE ALSO'; do
        grep -q "^$section\$" "$work/page.txt" || fail "$(basename "$page") has no $section section"
    done
    echo "$(basename "$page"): $(wc -l <"$work/page.txt") lines"
done

step "bash completion"
bash -c "source '$prefix/share/bash-completion/completions/tarnwheel-cli' && complete -p tarnwheel-cli" ||
    fail "the installed completion does not register"

step "Debian package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(find "$work/package" -maxdepth 1 -name '*.deb')
[ -n "$deb" ] || fail "cpack made no .deb"
echo "$(basename "$deb"):"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libsodium libqt6widgets6 libqt6printsupport6; do
    grep -q "$library" <<<"$depends" || fail "Depends names no $library: $depends"
done
dpkg-deb --contents "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./usr/||' | sort >"$work/packaged.txt"
diff -u "$work/installed.txt" "$work/packaged.txt" || fail "the package holds other files than the install"

echo "PASS: install, programs, desktop entry, metainfo, manual pages and package"
