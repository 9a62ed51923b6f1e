/*
 * Writes a set of files into a temporary directory beside the target, then moves them into place
 * by renaming. Every file is written before the first rename, so a failed write leaves the
 * target's files untouched. TempDirectory owns the temporary directory and removes it on the way
 * out, unless the whole directory became the target and was released.
 */
#include "output_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace orvo::tools::epsgcsv {

namespace {

namespace fs = std::filesystem;

std::string ErrorText(int error) { return std::strerror(error); }

// Removes the temporary directory and whatever is still in it unless it
// was handed over.
class TempDirectory {
public:
    explicit TempDirectory(const std::string &target)
    {
        // mkdtemp fills in the X's in this string, so "out" gives "out.tmp-" and six characters. A
        // sibling is normally on the same file system as the target, which rename needs.
        std::string pattern = target + ".tmp-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw OutputError("cannot create a temporary directory beside " + target + ": " +
                              ErrorText(errno));
        path_ = pattern;
        // mkdtemp makes it private; the result is a directory like any other.
        const mode_t mask = umask(0);
        umask(mask);
        chmod(path_.c_str(), 0777 & ~mask);
    }
    ~TempDirectory()
    {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory &) = delete;
    TempDirectory &operator=(const TempDirectory &) = delete;

    const std::string &Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

struct FileCloser {
    void operator()(std::FILE *fp) const { std::fclose(fp); }
};

void WriteFile(const std::string &path, const std::string &text)
{
    std::unique_ptr<std::FILE, FileCloser> fp(std::fopen(path.c_str(), "wb"));
    if (!fp)
        throw OutputError("cannot create " + path + ": " + ErrorText(errno));
    // fflush hands the stdio buffer to the system first; fsync alone would not see it.
    if (std::fwrite(text.data(), 1, text.size(), fp.get()) != text.size() ||
        std::fflush(fp.get()) != 0 || fsync(fileno(fp.get())) != 0)
        throw OutputError("cannot write " + path + ": " + ErrorText(errno));
    // Released before closing, so the result can be checked and FileCloser does not close it
    // again.
    if (std::fclose(fp.release()) != 0)
        throw OutputError("cannot write " + path + ": " + ErrorText(errno));
}

std::string WithoutTrailingSlashes(std::string path)
{
    // With a trailing slash the temporary directory would land inside the target. "out//" becomes
    // "out", and "/" stays.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

void PublishFiles(const std::string &directory, const std::vector<OutputFile> &files)
{
    const std::string target = WithoutTrailingSlashes(directory);
    if (target.empty())
        throw OutputError("no output directory given");
    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists && !S_ISDIR(info.st_mode))
        throw OutputError(target + " exists and is not a directory");

    TempDirectory temp(target);
    for (const OutputFile &file : files)
        WriteFile(temp.Path() + "/" + file.name, file.text);

    // A new directory takes the whole set in one rename.
    if (!exists) {
        if (std::rename(temp.Path().c_str(), target.c_str()) == 0) {
            temp.Release();
            return;
        }
        // Either code means a non-empty directory appeared after the stat call; the files then go
        // in one by one below.
        if (errno != ENOTEMPTY && errno != EEXIST) // else made meanwhile
            throw OutputError("cannot rename " + temp.Path() + " to " + target + ": " +
                              ErrorText(errno));
    }
    // An existing directory may hold other files (a README): replace only
    // the tables, each in one rename.
    for (const OutputFile &file : files) {
        const std::string from = temp.Path() + "/" + file.name;
        const std::string to = target + "/" + file.name;
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            // Kept before the strings are built, which may change errno.
            const int error = errno;
            std::string message = "cannot rename ";
            message.append(from).append(" to ").append(to).append(": ").append(ErrorText(error));
            throw OutputError(message);
        }
    }
}

} // namespace orvo::tools::epsgcsv
