#!/usr/bin/env bash
# Seeks across a drive's clips on the trip's seek bar, from a click to the asked-for frame on screen:
#   bench/trip_seek.sh [BUILD_DIR] [CLIPS]
# Makes CLIPS (default 4) 30-second 1080p H.264 MP4 clips of one drive (30 frames a second, a key frame a
# second, its second written into the picture as playback_cpu.sh does, a GPS index continuing clip to clip)
# and runs bench_tripseek on them under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
count="${2:-4}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
echo "making $count clips..." >&2
ff -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=30" \
   -f lavfi -i "color=black:size=64x64:rate=30:duration=30,format=yuv420p,geq=lum='16+7*floor(T)':cb=128:cr=128" \
   -filter_complex "[0][1]overlay=0:0,format=yuv420p[v]" -map "[v]" -g 30 -c:v libx264 -preset veryfast \
   "$work/raw.mp4"
clips=()
for part in $(seq 0 $((count - 1))); do
    name="$work/2024_0601_08$(printf %02d $((30 + part / 2)))$(printf %02d $(((part % 2) * 31)))_F.MP4"
    "$build/bin/kestrun-clip" --from "$work/raw.mp4" --drive world --seconds 30 --part "$part" "$name" >/dev/null
    clips+=("$name")
done
QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bin/bench_tripseek" "${clips[@]}"
