/*
 * Maps errno values, given directly or as libavformat's negated AVERROR codes, to the user's
 * reasons; unlisted codes and non-negative results fall back to kWriteFailed.
 */
#include "SaveErrors.h"

#include <cerrno>

namespace SaveErrors {

std::string forErrno(int number) {
    switch (number) {
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return kNotWritable;
    case ENOENT:
    case ENOTDIR:
        return kNoFolder;
    case EFBIG:
        return kTooLarge;
    default:
        return kWriteFailed;
    }
}

std::string forWriteError(int averror) {
    // AVERROR(e) is -e on this system.
    return averror < 0 ? forErrno(-averror) : kWriteFailed;
}

} // namespace SaveErrors
