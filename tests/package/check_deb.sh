#!/usr/bin/env bash
# Makes the Debian package from the build (scripts/package-deb --no-build) and checks it: its name, its
# files, its control fields (the libraries' packages found by dpkg-shlibdeps, the run-time plugins), lintian
# without an error, the metainfo and the desktop entry valid; then installs it with dpkg into an empty
# root, where every library the installed programs need is found and comes from a package the control file
# depends on, the programs answer, the player started as its desktop entry says plays a clip (under Xvfb),
# and removing the package leaves no file behind.
#   check_deb.sh SOURCE_DIR BUILD_DIR VERSION APPSTREAM_ID
set -euo pipefail
source_dir="$1"
build="$2"
version="$3"
appstream_id="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "package: $*" >&2
    exit 1
}

for tool in lintian:lintian appstreamcli:appstream desktop-file-validate:desktop-file-utils readelf:binutils \
    dpkg-shlibdeps:dpkg-dev; do
    command -v "${tool%%:*}" > /dev/null || fail "${tool%%:*} is missing (Debian package ${tool#*:})"
done

package="$("$source_dir/scripts/package-deb" --no-build "$build" "$work/out" | tail -n 1)"
architecture="$(dpkg --print-architecture)"
[ "$(basename "$package")" = "kestrun-player_${version}_${architecture}.deb" ] || fail "named $package"

# The files.
dpkg-deb -c "$package" | awk '{ print $2, $6 }' > "$work/listing"
sed 's/^[^ ]* //' "$work/listing" > "$work/files"
expected=(
    ./usr/bin/kestrun-player
    ./usr/bin/kestrun-gps
    ./usr/share/applications/kestrun-player.desktop
    "./usr/share/metainfo/$appstream_id.metainfo.xml"
    ./usr/share/icons/hicolor/scalable/apps/kestrun-player.svg
    ./usr/share/man/man1/kestrun-player.1.gz
    ./usr/share/man/man1/kestrun-gps.1.gz
    ./usr/share/doc/kestrun-player/copyright
    ./usr/share/doc/kestrun-player/changelog.gz
    ./usr/share/kestrun-player/map/google_map.html
    ./usr/share/kestrun-player/map/vendor/leaflet/leaflet.js
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/kestrun-player.png")
done
for file in "${expected[@]}"; do
    grep -qxF "$file" "$work/files" || fail "$file is not in the package"
done
outside="$(grep -v -e '^\./$' -e '^\./usr/' "$work/files" || true)"
[ -z "$outside" ] || fail "files outside /usr: $outside"
strays="$(grep -e '/usr/local' -e 'kestrun-clip' -e '/tests/' -e '/bench' -e '\.a$' "$work/files" || true)"
[ -z "$strays" ] || fail "build leftovers in the package: $strays"
owners="$(awk '$1 != "root/root"' "$work/listing")"
[ -z "$owners" ] || fail "files not owned by root: $owners"

# The control fields, and nothing run at installation or removal.
[ "$(dpkg-deb -f "$package" Package)" = kestrun-player ] || fail "package name"
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$package" Version)"
[ "$(dpkg-deb -f "$package" Architecture)" = "$architecture" ] || fail "architecture"
depends="$(dpkg-deb -f "$package" Depends)"
[ -n "$depends" ] || fail "no Depends"
echo "Depends: $depends"
depends_list="$(tr ',' '\n' <<< "$depends" | sed -e 's/^ *//' -e 's/[ (].*//' -e 's/:any$//')"
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6webenginewidgets6 libqt6multimedia6 libvlc5 \
    libc6 gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav vlc-plugin-base \
    libqt6webenginecore6-bin; do
    grep -qxF "$needed" <<< "$depends_list" || fail "Depends lacks $needed: $depends"
done
members="$(dpkg-deb -I "$package" | awk '/^ *[0-9]+ bytes, +[0-9]+ lines/ { print $NF }' | sort | tr '\n' ' ')"
case "$members" in
"control md5sums " | "md5sums control ") ;;
*) fail "control members beyond control and md5sums: $members" ;;
esac
changelog_version="$(dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/doc/kestrun-player/changelog.gz |
    gzip -dc | sed -n '1s/^kestrun-player (\([^)]*\)).*/\1/p')"
[ "$changelog_version" = "$version" ] || fail "the changelog's last entry is $changelog_version, not $version"

# lintian: errors fail, the rest is shown.
lintian --fail-on error --tag-display-limit 0 "$package" | tee "$work/lintian" ||
    fail "lintian reports errors"

# Unpacked: the desktop entry, the metainfo, the icons' sizes.
dpkg-deb -x "$package" "$work/tree"
desktop="$work/tree/usr/share/applications/kestrun-player.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
for type in video/mp4 video/quicktime video/mp2t; do
    grep -q "^MimeType=.*$type;" "$desktop" || fail "the desktop entry does not offer $type"
done
appstreamcli validate --no-net --pedantic "$work/tree/usr/share/metainfo/$appstream_id.metainfo.xml" ||
    fail "the metainfo does not validate"
grep -qF "<release version=\"$version\"" "$work/tree/usr/share/metainfo/$appstream_id.metainfo.xml" ||
    fail "the metainfo has no release $version"
for size in 16 22 24 32 48 64 128 256; do
    png="$work/tree/usr/share/icons/hicolor/${size}x${size}/apps/kestrun-player.png"
    # The PNG's width and height, big-endian at bytes 16 to 23.
    read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
    width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
    height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
    [ "${width}x$height" = "${size}x$size" ] || fail "the ${size}x$size icon is ${width}x$height"
done
for page in kestrun-player kestrun-gps; do
    gzip -dc "$work/tree/usr/share/man/man1/$page.1.gz" | grep -q '^\.SH OPTIONS' || fail "man page $page"
done

# Installed by dpkg into an empty root.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$root" --force-not-root --force-script-chrootless)
"${dpkg_root[@]}" --force-depends -i "$package" > "$work/dpkg-install" 2>&1 ||
    fail "dpkg -i: $(cat "$work/dpkg-install")"
for program in kestrun-player kestrun-gps; do
    binary="$root/usr/bin/$program"
    [ -x "$binary" ] || fail "$program not installed"
    # A search path may only point beside the program (Qt's $ORIGIN/../lib), never into the build.
    search_path="$(readelf -d "$binary" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]$/\2/p')"
    # shellcheck disable=SC2016 # a literal $ORIGIN
    tr ':' '\n' <<< "$search_path" | grep -v -e '^$' -e '^\$ORIGIN' &&
        fail "$program searches libraries in $search_path"
    if ! readelf -d "$binary" | grep -q NEEDED; then
        continue # linked statically
    fi
    libraries="$(ldd "$binary")"
    ! grep -q 'not found' <<< "$libraries" || fail "$program: $(grep 'not found' <<< "$libraries")"
    # Every library the program names itself comes from a package in Depends.
    readelf -d "$binary" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | while read -r needed; do
        # "libQt6Core.so.6 => /lib/x86_64-linux-gnu/libQt6Core.so.6 (0x…)", "/lib64/ld-linux-x86-64.so.2 (0x…)"
        path="$(awk -v name="$needed" '$1 == name && $2 == "=>" { print $3 }
            $1 ~ "/" name "$" { print $1 }' <<< "$libraries" | head -n 1)"
        [ -n "$path" ] || fail "$program: ldd does not resolve $needed"
        owner="$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null ||
            dpkg -S "${path#/usr}" 2>/dev/null || true)"
        owner="${owner%%:*}"
        [ -n "$owner" ] || fail "$program: no package holds $path"
        grep -qxF "$owner" <<< "$depends_list" || fail "$program needs $needed from $owner, not in Depends"
    done
done
answer="$(XDG_CONFIG_HOME="$work/config" LC_ALL=C.UTF-8 LANGUAGE=en "$root/usr/bin/kestrun-player" --version)"
[[ "$answer" == *"$version"* ]] || fail "the installed player answers: $answer"
"$root/usr/bin/kestrun-gps" --help | grep -q '^usage: kestrun-gps' || fail "the installed kestrun-gps"

# The installed player, started as its desktop entry says, plays a clip: quit with Ctrl+Q, it stores the
# second it had reached. A player that has not got going yet gets the clip again, with longer to play.
clip="$work/drive.MP4"
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=320x180:rate=25:duration=30 \
    -c:v libx264 -pix_fmt yuv420p "$work/video.mp4"
"$build/bin/kestrun-clip" --from "$work/video.mp4" --seconds 30 "$clip" > /dev/null
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
[ "$exec_line" = "kestrun-player %F" ] || fail "the desktop entry runs $exec_line"
read -ra command <<< "$exec_line"
command=("${command[@]/\%F/$clip}")
mkdir -m 700 "$work/runtime"
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
player_pid=""
trap 'kill $player_pid "$xvfb_pid" 2> /dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"
played=""
played_a_second() { [ -n "$played" ] && [ "${played%%.*}" -ge 1 ]; }
for seconds in 4 10 30; do
    # No map host is probed and Chromium fetches nothing: the test stays on this machine.
    env PATH="$root/usr/bin:$PATH" DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" \
        XDG_RUNTIME_DIR="$work/runtime" LC_ALL=C.UTF-8 LANGUAGE=en KESTRUN_REACHABILITY=offline \
        QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update --dns-prefetch-disable" \
        "${command[@]}" > "$work/player.log" 2>&1 &
    player_pid=$!
    window=""
    for _ in $(seq 300); do
        window="$(DISPLAY="$display" xdotool search --name '^Kestrun Player$' 2> /dev/null | head -n 1 || true)"
        [ -n "$window" ] && break
        kill -0 "$player_pid" 2> /dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] || fail "the installed player shows no window: $(cat "$work/player.log")"
    sleep "$seconds"
    DISPLAY="$display" xdotool windowfocus --sync "$window" key ctrl+q
    wait "$player_pid" || fail "the installed player ended with status $?: $(cat "$work/player.log")"
    played="$(sed -n 's/^"playingSeconds": \([0-9.]*\),\{0,1\}$/\1/p' "$work/config/Kestrun/KestrunPlayer.json")"
    played_a_second && break
done
played_a_second || fail "the installed player did not play the clip (at ${played:-no} second)"
echo "the installed player played the clip to second $played"

"${dpkg_root[@]}" -r kestrun-player > "$work/dpkg-remove" 2>&1 || fail "dpkg -r: $(cat "$work/dpkg-remove")"
left="$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" -not -path "$root/var/lib/dpkg*")"
[ -z "$left" ] || fail "left behind after removal: $left"
echo "package complete: $(basename "$package")"
