#!/usr/bin/env bash
# What playing two cameras of a moment costs the whole player, beside two bare engines playing the same two
# files at once:
#   bench/cameras_cpu.sh [BUILD_DIR] [RUNS]
# Makes two 20-second 1080p H.264 MP4 clips at 30 frames a second with sound, a front one with a 'gps '
# index (the clip writer's) and a rear one, then RUNS times (default 3), alternately:
#   - two bare engines side by side: GStreamer's playbin with ximagesink and a fake audio sink, one process
#     per file, started together; their CPU together and the frames each put on screen over 14 s from two
#     seconds in;
#   - the player (bench_playback --cameras): the front clip's row, which lists the rear clip as the other
#     camera of its moment, clicked; from two seconds after both pictures show (the rear one in picture in
#     picture), the CPU of the player and its helper processes and the frames each picture painted over 14 s.
# Prints each run, the medians and the ratio of the medians, under one 1920x1080 Xvfb screen.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-3}"
if [ -z "${KESTRUN_BENCH_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" env KESTRUN_BENCH_DISPLAY=1 bash "$0" "$build" "$runs"
fi
export QTWEBENGINE_DISABLE_SANDBOX=1
length=20
seconds=14
fps=30
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
# clip NAME PATTERN: 1080p H.264, a key frame a second, a 440 Hz tone.
clip() {
    ff -f lavfi -i "$2=size=1920x1080:rate=$fps:duration=$length" \
       -f lavfi -i "sine=frequency=440:duration=$length" \
       -map 0 -map 1 -pix_fmt yuv420p -g "$fps" -c:v libx264 -preset ultrafast -c:a aac "$work/$1"
}
echo "making the clips..." >&2
clip raw-front.mp4 testsrc2
clip rear.mp4 smptehdbars
"$build/bin/kestrun-clip" --from "$work/raw-front.mp4" --seconds "$length" "$work/front.mp4" >/dev/null

# CPU clock ticks of a process and the processes below it.
tree_ticks() {
    local total=0 pid
    for pid in $(pstree -pT "$1" | grep -o '([0-9]*)' | tr -d '()'); do
        [ -r "/proc/$pid/stat" ] || continue
        total=$((total + $(awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat")))
    done
    echo "$total"
}
rendered() { grep -o 'rendered: [0-9]*' "$1" | tail -1 | grep -o '[0-9]*' || echo 0; }

# Two GStreamer playbins at once, one per file: their CPU together and each one's frames over $seconds s
# from two seconds in.
bare_pair() {
    local front_log="$work/gst-front.log" rear_log="$work/gst-rear.log" front_pid rear_pid t0 t1
    local f0 r0 f1 r1 sink="fpsdisplaysink video-sink=ximagesink text-overlay=false sync=true"
    gst-launch-1.0 -v playbin uri="file://$work/front.mp4" audio-sink=fakesink video-sink="$sink" \
        >"$front_log" 2>&1 &
    front_pid=$!
    gst-launch-1.0 -v playbin uri="file://$work/rear.mp4" audio-sink=fakesink video-sink="$sink" \
        >"$rear_log" 2>&1 &
    rear_pid=$!
    sleep 2
    t0=$(($(tree_ticks "$front_pid") + $(tree_ticks "$rear_pid")))
    f0=$(rendered "$front_log")
    r0=$(rendered "$rear_log")
    sleep "$seconds"
    t1=$(($(tree_ticks "$front_pid") + $(tree_ticks "$rear_pid")))
    f1=$(rendered "$front_log")
    r1=$(rendered "$rear_log")
    kill "$front_pid" "$rear_pid" 2>/dev/null || true
    wait "$front_pid" "$rear_pid" 2>/dev/null || true
    awk -v t=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" -v f=$((f1 - f0)) -v r=$((r1 - r0)) -v s="$seconds" \
        -v fps="$fps" 'BEGIN { printf "cpu=%.2fs front_frames_shown=%d rear_frames_shown=%d frames_in_file=%d\n",
                                      t / hz, f, r, s * fps }'
}

cpu_of() { sed -n 's/.*cpu=\([0-9.]*\)s.*/\1/p' <<<"$1" | head -1; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bare_cpus=()
player_cpus=()
for run in $(seq "$runs"); do
    bare=$(bare_pair)
    player=$("$build/bin/bench_playback" --cameras "$work/front.mp4" "$work/rear.mp4" "$fps" "$seconds" \
        2>/dev/null)
    echo "== run $run"
    echo "  two gst playbins: $bare"
    sed 's/^/  player: /' <<<"$player"
    bare_cpus+=("$(cpu_of "$bare")")
    player_cpus+=("$(cpu_of "$player")")
done
bare_median=$(printf '%s\n' "${bare_cpus[@]}" | median)
player_median=$(printf '%s\n' "${player_cpus[@]}" | median)
awk -v p="$player_median" -v b="$bare_median" -v s="$seconds" 'BEGIN {
    printf "== median over %d s: two bare engines cpu=%.2fs, player with both cameras cpu=%.2fs\n", s, b, p
    if (b > 0) printf "player CPU / two bare engines CPU = %.2f\n", p / b }'
