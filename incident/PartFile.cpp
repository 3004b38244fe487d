/*
 * Creates the part file beside the target under a random six-letter name with O_EXCL, retrying up
 * to 100 times while the name is taken, and keeps only its path: sync() reopens that path to flush
 * it, and the destructor unlinks it unless committed() was called.
 */
#include "PartFile.h"

#include <cerrno>
#include <random>

#include <fcntl.h>
#include <unistd.h>

PartFile::PartFile(const std::string& target) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    // sizeof counts the closing null, so the top index, sizeof - 2, is the last of the 62 letters.
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target + ".";
        for (int i = 0; i < 6; ++i)
            name += kLetters[letter(random)];
        name += ".part";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_path = std::move(name);
            return;
        }
        if (errno != EEXIST) {
            m_errno = errno;
            return;
        }
    }
    m_errno = EEXIST;
}

PartFile::~PartFile() {
    if (!m_path.empty() && !m_committed)
        ::unlink(m_path.c_str());
}

int PartFile::sync() const {
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int result = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && result == 0)
        result = errno;
    return result;
}
