#pragma once

#include <string>

// The file a save writes before it is renamed into place: "<target>.<random>.part", created here and only
// here (never a file of that name that was there before), and removed when the save does not get as far as
// the rename. Used on the saving thread only.
class PartFile {
public:
    explicit PartFile(const std::string& target);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool created() const { return !m_path.empty(); }
    int errorNumber() const { return m_errno; } // errno of the failed creation
    const std::string& path() const { return m_path; }
    // Flushes the file to the disk; 0, or the errno of what failed.
    int sync() const;
    // The file was renamed into place: it is not removed.
    void committed() { m_committed = true; }

private:
    std::string m_path;
    int m_errno = 0;
    bool m_committed = false;
};
