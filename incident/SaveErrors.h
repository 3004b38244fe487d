#pragma once

#include <string>

// The reasons a save fails, as the user reads them, shared by the savers of this folder.
namespace SaveErrors {

inline constexpr const char* kSameFile = "the clip cannot be saved over itself";
inline constexpr const char* kNoTarget = "no file to save to was given";
inline constexpr const char* kUnreadable = "the clip cannot be read";
inline constexpr const char* kUnsupported = "only MP4 clips and transport streams can be saved";
inline constexpr const char* kEmptyRange = "the part to save is empty";
inline constexpr const char* kNoStreams = "the clip's streams cannot be copied into a new file";
inline constexpr const char* kCancelled = "saving was cancelled";
inline constexpr const char* kDiskFull = "the disk is full";
inline constexpr const char* kNotWritable = "the folder cannot be written to";
inline constexpr const char* kNoFolder = "the folder does not exist";
inline constexpr const char* kTooLarge = "the file is too large for the disk";
inline constexpr const char* kWriteFailed = "the new file cannot be written";
inline constexpr const char* kTrackFailed = "the GPS track cannot be added to the new file";

// The reason for a failed system call writing the new file (errno).
std::string forErrno(int number);
// The same for libavformat's result of a write: a system error as AVERROR(errno), anything else a failed
// write.
std::string forWriteError(int averror);

} // namespace SaveErrors
