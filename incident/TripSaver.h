#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

class SaveCancel;

// Which clips of a trip to save as one file, and where. The clips are given in playing order; the part runs
// from a time in the first clip to a time in the last one (seconds from the start of each clip as the player
// shows it). The clips between them are saved whole.
struct TripRequest {
    std::vector<std::string> clips; // the clips' paths (bytes as the file system has them); only read
    std::string target;             // the file to write; written as "<target>.<random>.part" then renamed
    double fromSeconds = 0;         // in point, in the first clip; the part starts at the key frame before it
    double toSeconds = std::numeric_limits<double>::infinity(); // out point, in the last clip (clamped)
};

struct TripResult {
    bool ok = false;
    std::string error;          // why not, for the user (e.g. "the disk is full", which clip cannot join)
    int refusedClip = -1;       // the clip (index into the request's clips) the error is about, else -1
    double startSeconds = 0;    // where the saved part starts in the first clip (the key frame)
    double durationSeconds = 0; // of the saved file
    std::size_t gpsSeconds = 0; // records written into the new file
    bool telemetryKept = false; // GPS records of the clips were written into the new file
};

// Saves a trip, or its part between an in and an out point, as one MP4 file without re-encoding: the clips'
// packets are copied one clip after the other, each clip's part starting where the one before ends, so the
// file plays from the first clip's in point to the last clip's out point without a gap or a jump. The file's
// "gps " index holds the clips' GPS records in the file's seconds: sample n is the record of the clip second
// that shows at second n of the file (a second without a record of its own gets a record without a fix, so
// that those after it keep their seconds). Clips whose streams cannot follow one another in one file
// (another codec, picture size, pixel format, sound or none, sample rate, channels, decoder set-up) are
// refused, naming the first such clip. Clips are never written. On any failure nothing is left at the target,
// not even the ".part" file.
class TripSaver {
public:
    // Runs the whole save on the calling thread. `progress` (0..1 over the whole trip) is called on that
    // thread; `cancel` (from any thread) stops the save unless the file is already in place, and the
    // half-written file is removed.
    static TripResult save(const TripRequest& request, const std::function<void(double)>& progress = {},
                           SaveCancel* cancel = nullptr);
};
