// FileStamp: what tells one state of a file on disk from another. Whatever was read from a file
// (a sound, a picture, a settings file) may be kept while the file's stamp stays the same: a file rewritten,
// replaced or touched since gets another stamp, also when a copy kept its size and its
// modification time, since any write moves the change time on.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;

    bool operator==(const FileStamp&) const = default;

    // The stamp of the regular file at path (a local path); nullopt when there is none (missing,
    // unreadable, a folder, a device or a pipe), so that nothing read from it is kept.
    static std::optional<FileStamp> of(const QString& path);
};
