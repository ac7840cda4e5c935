#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <span>

// Where the continuous EDF+ file goes: a plain file in the program, a recorder of every write in
// the tests that cut the file where a crash could. Every call says whether it worked; the reason
// for the last failure is in ErrorString().
class EdfSink {
  public:
    virtual ~EdfSink() = default;
    virtual bool WriteAt(std::int64_t offset, std::span<const char> bytes) = 0;
    virtual bool Truncate(std::int64_t size) = 0;
    // Everything written so far on the disk.
    virtual bool Sync() = 0;
    virtual QString ErrorString() const = 0;
};

// Creates `path` as a new file to write at offsets. Refuses (null, the reason in `error`)
// anything that already exists there (a file, a folder, a device, a pipe, a link): a recording
// never replaces anything. On Unix the new file's folder entry is put on the disk too.
std::unique_ptr<EdfSink> CreateEdfFile(const QString& path, QString* error);
