// Saving a trip as one file: a 20-minute drive of ten 2-minute 1080p H.264 clips (with AAC audio and a GPS
// track of 120 records each) joined by stream copy, as File > Save Trip does. One 2-minute clip is made once
// by ffmpeg (ultrafast preset) in a temporary folder and written ten times, each time with the next part of
// one drive as its track: the save's cost is the bytes it copies, not what the pictures show. Each round
// saves in a process of its own, so that its peak memory is its own. Figures: median and fastest wall time,
// peak resident memory, the saved file's size.
//
//   bench_trip [--rounds N] [--clips N] [--keep-clips DIR]
#include "ClipWriter.h"
#include "SyntheticDrive.h"
#include "TripSaver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kClipSeconds = 120;

struct Round {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
    double durationSeconds = 0;
    std::size_t gpsSeconds = 0;
};

bool makeRaw(const std::string& raw) {
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=1920x1080:rate=30:duration=" +
        std::to_string(kClipSeconds) +
        " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(kClipSeconds) +
        " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 -c:a aac -shortest -threads 2 '" + raw + "'";
    return std::system(command.c_str()) == 0;
}

// The trip's clips: the raw clip, each copy with the next part of one drive as its track.
bool makeClips(const std::string& folder, int count, std::vector<std::string>* clips) {
    const std::string raw = folder + "/raw.mp4";
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(folder + "/trip-" + std::to_string(i + 1) + ".mp4");
    *clips = paths;
    if (std::all_of(paths.begin(), paths.end(), [](const auto& p) { return std::filesystem::exists(p); }))
        return true;
    std::printf("making a %d s 1080p H.264 clip and %d copies of it with a GPS track each...\n", kClipSeconds,
                count);
    if (!makeRaw(raw))
        return false;
    const auto bytes = ClipWriter::readFile(raw);
    std::filesystem::remove(raw);
    if (!bytes)
        return false;
    SyntheticDrive drive = SyntheticDrive::china();
    drive.seconds = kClipSeconds;
    for (const std::string& path : paths) {
        const auto withTrack = ClipWriter::addTrack(*bytes, drive.messages());
        if (!withTrack || !ClipWriter::writeFile(path, *withTrack))
            return false;
        drive = drive.next();
    }
    return true;
}

// One save in a child process: its wall time and its own peak memory.
Round saveOnce(const std::vector<std::string>& clips, const std::string& target) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const auto start = std::chrono::steady_clock::now();
        const TripResult result = TripSaver::save({clips, target});
        Round round;
        round.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        round.ok = result.ok;
        round.durationSeconds = result.durationSeconds;
        round.gpsSeconds = result.gpsSeconds;
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        round.peakKiB = usage.ru_maxrss;
        if (!result.ok)
            std::fprintf(stderr, "save failed: %s\n", result.error.c_str());
        [[maybe_unused]] const auto written = ::write(fds[1], &round, sizeof round);
        ::_exit(0);
    }
    ::close(fds[1]);
    Round round;
    if (::read(fds[0], &round, sizeof round) != sizeof round)
        round = {};
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return round;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    int count = 10;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--clips" && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--keep-clips" && i + 1 < argc)
            keep = argv[++i];
    }
    char pattern[] = "/tmp/kestrun-bench-trip-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = keep.empty() ? std::string(made) : keep;
    std::filesystem::create_directories(folder);
    std::vector<std::string> clips;
    if (!makeClips(folder, count, &clips)) {
        std::fprintf(stderr, "cannot make the clips (is ffmpeg with libx264 installed?)\n");
        return 1;
    }
    std::uintmax_t clipBytes = 0;
    for (const std::string& clip : clips)
        clipBytes += std::filesystem::file_size(clip);
    const std::string target = std::string(made) + "/trip.mp4";
    std::vector<Round> results;
    for (int r = 0; r < rounds; ++r) {
        const Round round = saveOnce(clips, target);
        if (!round.ok)
            return 1;
        results.push_back(round);
    }
    const auto size = std::filesystem::file_size(target);
    std::sort(results.begin(), results.end(),
              [](const Round& a, const Round& b) { return a.seconds < b.seconds; });
    long peak = 0;
    for (const Round& round : results)
        peak = std::max(peak, round.peakKiB);
    const Round& median = results[results.size() / 2];
    std::printf("trip save, %d clips of %d s 1080p30 H.264 + AAC (%.1f MB in all), %d rounds: median %.0f ms "
                "(%.0f MB/s), fastest %.0f ms, peak memory %.1f MB; saved file %.1f MB, %.1f s, %zu GPS "
                "records\n",
                count, kClipSeconds, double(clipBytes) / 1e6, rounds, median.seconds * 1000,
                double(size) / 1e6 / median.seconds, results.front().seconds * 1000, double(peak) / 1024,
                double(size) / 1e6, median.durationSeconds, median.gpsSeconds);
    std::filesystem::remove(target);
    if (keep.empty()) {
        for (const std::string& clip : clips)
            std::filesystem::remove(clip);
    }
    std::filesystem::remove(made);
    return 0;
}
