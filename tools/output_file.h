// The file orvoapply writes: made under a temporary name beside its final
// path and renamed over it only once complete, so that a failed or
// interrupted run leaves no output and never half a file.
#ifndef ORVO_TOOLS_OUTPUT_FILE_H
#define ORVO_TOOLS_OUTPUT_FILE_H

#include <sys/types.h>

#include <string>

#include "tool_support.h"

namespace orvo::tools {

// Makes every signal that would end the process remove the temporary
// file first (signals the process was started with ignored stay ignored).
void RemoveOutputOnFatalSignals();

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    // One output per process: its temporary name is process-wide, for the
    // signal handler.  Removes the temporary file unless it was committed.
    ~OutputFile();

    // Checks the final path before anything is written.  A path that
    // exists must be a regular file that may be written (a symbolic link,
    // FIFO, device or directory is refused, never replaced or written
    // through); its permission bits are kept.  A new file gets
    // `new_mode` (the input's permission bits) under the umask.  Reports
    // and returns false when the path is refused.
    bool Prepare(const std::string &path, mode_t new_mode);

    // Creates the temporary file beside the final path and opens it with
    // libtiff in `mode`; null after reporting on failure.
    TiffPtr Open(const std::string &mode);

    // Flushes the closed file to disk and renames it over the final path.
    bool Commit();

    // The temporary file's path, once Open made it ("" before), for reading
    // the output back before it is committed.
    std::string TemporaryPath() const;

private:
    std::string path_;
    mode_t mode_ = 0644;
    bool existed_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool created_ = false; // the temporary file exists and is ours
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace orvo::tools

#endif
