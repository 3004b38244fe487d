// Reading hostile files: whatever a file claims, the work stays bounded by what the file holds. The files are
// made in a temporary folder:
//   - sparse moov: a "moov" that claims 250 MB (the file is made sparse, so its payload is mostly a hole of
//     zeros), with a three-record "gps " index at its head;
//   - 1M-entry index: a "gps " index of 1,000,000 entries, all pointing at one record (an 8 MB file);
//   - tiny boxes: 64 MB of 8-byte top-level boxes, each a header only;
//   - a sane clip of 180 records, for comparison.
// Each file is read by the extraction alone and by the play list's add batch (as the player adds a file: the
// extraction, the row, the database), each read in a process of its own, so that its peak memory is its own
// (the files are made in processes of their own too).
// Figures: median and slowest wall time, samples read, peak resident memory of the process.
//
//   bench_hostile [--rounds N]
#include "ClipWriter.h"
#include "MyCache.h"
#include "PlayListStore.h"
#include "SyntheticDrive.h"
#include "VideoGpsTool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = ClipWriter::Bytes;

constexpr std::uint32_t kSparseMoovSize = 250'000'000;
constexpr std::size_t kIndexEntries = 1'000'000;
constexpr std::uint64_t kTinyBoxesBytes = 64ull * 1024 * 1024;
constexpr int kSaneSeconds = 180;

struct Round {
    double seconds = 0;
    long samples = -1;
    long peakKiB = 0;
    bool ok = false;
};

void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

std::vector<HDGPSMessage> drive(int seconds) {
    SyntheticDrive d = SyntheticDrive::china();
    d.seconds = seconds;
    return d.messages();
}

bool makeSparseMoov(const std::string& path) {
    const auto messages = drive(3);
    Bytes records;
    for (const auto& m : messages)
        append(records, ClipWriter::record(m));
    Bytes file = ClipWriter::box("mdat", records);
    const auto record = std::uint32_t(ClipWriter::kRecordSize);
    const std::vector<std::uint32_t> offsets{8, 8 + record, 8 + 2 * record};
    Bytes moov = ClipWriter::box("moov", ClipWriter::gpsIndexBox(offsets));
    for (int i = 0; i < 4; ++i)
        moov[std::size_t(i)] = std::byte(kSparseMoovSize >> (24 - 8 * i));
    const std::uint64_t moovAt = file.size();
    append(file, moov);
    if (!ClipWriter::writeFile(path, file))
        return false;
    std::error_code error;
    std::filesystem::resize_file(path, moovAt + kSparseMoovSize, error); // the rest is a hole
    return !error;
}

bool makeHugeIndex(const std::string& path) {
    Bytes file = ClipWriter::box("mdat", ClipWriter::record(drive(1)[0]));
    append(file,
           ClipWriter::box("moov", ClipWriter::gpsIndexBox(std::vector<std::uint32_t>(kIndexEntries, 8u))));
    return ClipWriter::writeFile(path, file);
}

bool makeTinyBoxes(const std::string& path) {
    Bytes file;
    file.reserve(kTinyBoxesBytes);
    const Bytes box = ClipWriter::box("free", Bytes());
    while (file.size() < kTinyBoxesBytes)
        append(file, box);
    return ClipWriter::writeFile(path, file);
}

bool makeSane(const std::string& path) {
    return ClipWriter::writeFile(path, ClipWriter::bareClip(drive(kSaneSeconds)));
}

// The extraction alone, as the command-line extractor runs it.
Round extractOnly(const std::string& path) {
    Round round;
    const auto start = std::chrono::steady_clock::now();
    VideoGpsTool tool;
    tool.setLogSink({});
    tool.setResultsBlock(
        [&](const TrackInfo& info) { round.samples = info.videoDatas ? long(info.videoDatas->size()) : 0; });
    tool.createVideoForGPSUrl(path);
    round.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    round.ok = round.samples >= 0;
    return round;
}

// The play list's add batch with this one file, until its row is on disk; a store of its own.
Round addBatch(const std::string& path, const std::string& config) {
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    int argc = 1;
    char name[] = "bench_hostile";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    PlayListStore::shared(); // the store opened before the clock starts, as in the running player
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    Round round;
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    MyCache::playPathArrCache({url}, [&done] { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    round.ok = PlayListStore::shared().flush(-1);
    round.seconds = double(timer.nsecsElapsed()) / 1e9;
    const auto samples = MyCache::findGpsDatas(MyCache::fileKey(url));
    round.samples = samples ? long(samples->size()) : 0;
    return round;
}

// One read in a child process: its wall time and its own peak memory.
Round inChild(const std::function<Round()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Round round = work();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        round.peakKiB = usage.ru_maxrss;
        [[maybe_unused]] const auto written = ::write(fds[1], &round, sizeof round);
        ::_exit(0); // no teardown: the batch worker's thread is left to the exit
    }
    ::close(fds[1]);
    Round round;
    if (::read(fds[0], &round, sizeof round) != sizeof round)
        round = {};
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return round;
}

void report(const char* file, const char* reader, std::vector<Round> rounds) {
    std::sort(rounds.begin(), rounds.end(),
              [](const Round& a, const Round& b) { return a.seconds < b.seconds; });
    long peak = 0;
    for (const Round& round : rounds)
        peak = std::max(peak, round.peakKiB);
    std::printf("%-16s %-12s median %8.1f ms  slowest %8.1f ms  samples %6ld  peak RSS %6.1f MB\n", file,
                reader, rounds[rounds.size() / 2].seconds * 1000, rounds.back().seconds * 1000,
                rounds.front().samples, double(peak) / 1024);
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
    }
    char pattern[] = "/tmp/kestrun-bench-hostile-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = made;
    struct Case {
        const char* name;
        std::string path;
        bool (*make)(const std::string&);
    };
    const std::vector<Case> cases{
        {"sane clip", folder + "/sane.mp4", makeSane},
        {"sparse moov", folder + "/sparse-moov.mp4", makeSparseMoov},
        {"1M-entry index", folder + "/huge-index.mp4", makeHugeIndex},
        {"tiny boxes", folder + "/tiny-boxes.mp4", makeTinyBoxes},
    };
    int status = 0;
    int store = 0;
    for (const Case& c : cases) {
        // Made in a child as well, so that the bytes of the file never count in a reader's memory.
        const Round made = inChild([&] {
            Round round;
            round.ok = c.make(c.path);
            return round;
        });
        if (!made.ok) {
            std::fprintf(stderr, "cannot write %s\n", c.path.c_str());
            status = 1;
            continue;
        }
        std::vector<Round> extracted;
        std::vector<Round> added;
        for (int r = 0; r < rounds; ++r) {
            extracted.push_back(inChild([&] { return extractOnly(c.path); }));
            const std::string config = folder + "/config" + std::to_string(store++);
            added.push_back(inChild([&] { return addBatch(c.path, config); }));
            std::filesystem::remove_all(config);
        }
        const auto failed = [](const Round& round) {
            return !round.ok;
        };
        if (std::any_of(extracted.begin(), extracted.end(), failed) ||
            std::any_of(added.begin(), added.end(), failed)) {
            std::fprintf(stderr, "%s: a read failed\n", c.name);
            status = 1;
        } else {
            report(c.name, "extraction", extracted);
            report(c.name, "add batch", added);
        }
        std::filesystem::remove(c.path);
    }
    std::filesystem::remove_all(folder);
    return status;
}
