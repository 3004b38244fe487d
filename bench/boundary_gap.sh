#!/usr/bin/env bash
# The change from one clip of a drive to the next, as the screen shows it:
#   bench/boundary_gap.sh [BUILD_DIR] [CHANGES] [mp4|ts]
# Makes CHANGES + 1 clips of two seconds (1080p at 30 frames a second, H.264 MP4 with a GPS index for the
# platform engine, HEVC transport streams for the VLC engine) that follow one another as one drive; clip k
# shows k × 1000 + its frame number as a bar code (16 bars, the lowest bit on the left). The player opens
# them all and plays from the first; a strip of the screen across the bars is recorded with x11grab at up
# to 250 frames a second and read back. For each change: the time from the first sight of the last frame
# of a clip to the first sight of the first frame of the next (one frame interval when seamless), and
# whether anything else (a blank, the logo, an earlier frame) showed between them. Prints each change,
# then the median and the worst.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
changes="${2:-20}"
kind="${3:-mp4}"
if [ -z "${KESTRUN_BENCH_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" env KESTRUN_BENCH_DISPLAY=1 bash "$0" "$build" "$changes" \
        "$kind"
fi
export QTWEBENGINE_DISABLE_SANDBOX=1 KESTRUN_REACHABILITY=offline
work="${KESTRUN_BENCH_WORK:-$(mktemp -d)}"
trap 'kill $(jobs -p) 2>/dev/null || true; [ -n "${KESTRUN_BENCH_WORK:-}" ] || rm -rf "$work"' EXIT
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

echo "making $((changes + 1)) clips..." >&2
# barcode FIRST SECONDS: the bar-coded picture from number FIRST on, 1080p.
barcode() {
    echo "color=c=black:s=320x180:r=30:d=$2,format=yuv420p,geq=lum='if(lt(Y\\,150)\\,if(mod(floor((N+$1)/pow(2\\,floor(X/20)))\\,2)\\,230\\,25)\\,128)':cb=128:cr=128,scale=1920:1080:flags=neighbor"
}
# A clip of no drive first, while the picture is found on the screen and the recording starts.
ff -f lavfi -i "$(barcode 0 12)" -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p "$work/2024_0601_080000_F.MP4"
files=("$work/2024_0601_080000_F.MP4")
for k in $(seq 1 $((changes + 1))); do
    name=$(printf "2024_0601_08%02d%02d_F" $(((k * 3) / 60 + 30)) $(((k * 3) % 60)))
    if [ "$kind" = ts ]; then
        ff -f lavfi -i "$(barcode "${k}000" 2)" -c:v libx265 -preset ultrafast \
            -x265-params log-level=none:keyint=30 -f mpegts "$work/$name.TS"
        files+=("$work/$name.TS")
    else
        ff -f lavfi -i "$(barcode "${k}000" 2)" -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p \
            "$work/raw$k.mp4"
        "$build/bin/kestrun-clip" --from "$work/raw$k.mp4" --drive world --seconds 2 --part "$((k - 1))" \
            "$work/$name.MP4" >/dev/null
        files+=("$work/$name.MP4")
    fi
done

mkdir -p "$work/config" "$work/data"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" "$build/bin/kestrun-player" "${files[@]}" \
    >"$work/player.log" 2>&1 &
for _ in $(seq 100); do
    window=$(xdotool search --name "Kestrun Player" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
done
xdotool windowmove "$window" 0 0 windowsize "$window" 1600 1000
sleep 2
ff -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 "$work/screen.png"

python3 - "$work" "$changes" <<'EOF'
import json, subprocess, sys
work, changes = sys.argv[1], int(sys.argv[2])
# Where the picture is: the grey strip under the bars (lum 128) spans its width and its last 30 of 180 lines.
raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", f"{work}/screen.png", "-f", "rawvideo",
                      "-pix_fmt", "gray", "-"], capture_output=True, check=True).stdout
w, h = 1600, 1000
rows = [y for y in range(h) if sum(1 for x in range(0, w, 4) if 120 <= raw[y * w + x] <= 136) > 60]
if not rows:
    sys.exit("no picture found on the screen")
y1 = max(rows)
cols = [x for x in range(w) if 120 <= raw[y1 * w + x] <= 136]
left, right = min(cols), max(cols)
scale = (right - left + 1) / 320
top = y1 + 1 - 180 * scale
json.dump({"left": left, "top": top, "scale": scale}, open(f"{work}/geometry.json", "w"))
EOF
read -r left top scale < <(python3 -c "import json;g=json.load(open('$work/geometry.json'));print(g['left'],g['top'],g['scale'])")
row=$(python3 -c "print(int($top + 70 * $scale))")
seconds=$((2 * (changes + 1) + 12))
ff -f x11grab -framerate 250 -video_size "1600x2" -i "$DISPLAY+0,$row" -t "$seconds" -c:v rawvideo \
    -pix_fmt gray -f nut "$work/strip.nut" &
wait $!
python3 - "$work" "$left" "$scale" "$changes" <<'EOF'
import statistics, subprocess, sys
work, left, scale, changes = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
times = [float(t) for t in subprocess.run(
    ["ffprobe", "-v", "error", "-show_entries", "frame=pts_time", "-of", "csv=p=0", f"{work}/strip.nut"],
    capture_output=True, check=True, text=True).stdout.split()]
pixels = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", f"{work}/strip.nut", "-fps_mode",
                         "passthrough", "-f", "rawvideo",
                         "-pix_fmt", "gray", "-"], capture_output=True, check=True).stdout
size = 1600 * 2
readings = []
for i, t in enumerate(times):
    line = pixels[i * size:i * size + 1600]
    if len(line) < 1600:
        break
    number = 0
    for bit in range(16):
        if line[int(left + (bit * 20 + 10) * scale)] > 128:
            number |= 1 << bit
    readings.append((t, number))
first_seen = {}
for t, number in readings:
    first_seen.setdefault(number, t)
gaps, bad = [], 0
for k in range(1, changes + 1):
    last_of_clip = [n for n in first_seen if k * 1000 <= n < k * 1000 + 999]
    if not last_of_clip or (k + 1) * 1000 not in first_seen:
        print(f"change {k}: not seen (frames of clip {k}: {len(last_of_clip)})")
        bad += 1
        continue
    last = max(last_of_clip)
    t0, t1 = first_seen[last], first_seen[(k + 1) * 1000]
    between = sorted({n for t, n in readings if t0 < t < t1 and n not in (last, (k + 1) * 1000)})
    gaps.append((t1 - t0) * 1000)
    print(f"change {k}: last frame {last % 1000} then the next clip's first after {gaps[-1]:.0f} ms"
          + (f", between them {between}" if between else ""))
if gaps:
    print(f"boundary gap over {len(gaps)} changes: median {statistics.median(gaps):.0f} ms, "
          f"worst {max(gaps):.0f} ms (one frame is 33 ms; the goal is at most 83 ms); {bad} not measured")
EOF
