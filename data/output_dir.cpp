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

std::string error_text(int error) { return std::strerror(error); }

// Removes the temporary directory and whatever is still in it unless it
// was handed over.
class TempDirectory {
public:
    explicit TempDirectory(const std::string &target)
    {
        std::string pattern = target + ".tmp-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw OutputError("cannot create a temporary directory beside " + target + ": " +
                              error_text(errno));
        path_ = pattern;
        // mkdtemp makes it private; the result is a directory like any other.
        const mode_t mask = umask(0);
        umask(mask);
        chmod(path_.c_str(), 0777 & ~mask);
    }
    ~TempDirectory()
    {
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory &) = delete;
    TempDirectory &operator=(const TempDirectory &) = delete;

    const std::string &path() const { return path_; }
    void release() { path_.clear(); }

private:
    std::string path_;
};

struct FileCloser {
    void operator()(std::FILE *fp) const { std::fclose(fp); }
};

void write_file(const std::string &path, const std::string &text)
{
    std::unique_ptr<std::FILE, FileCloser> fp(std::fopen(path.c_str(), "wb"));
    if (!fp)
        throw OutputError("cannot create " + path + ": " + error_text(errno));
    if (std::fwrite(text.data(), 1, text.size(), fp.get()) != text.size() ||
        std::fflush(fp.get()) != 0 || fsync(fileno(fp.get())) != 0)
        throw OutputError("cannot write " + path + ": " + error_text(errno));
    if (std::fclose(fp.release()) != 0)
        throw OutputError("cannot write " + path + ": " + error_text(errno));
}

std::string without_trailing_slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

void publish_files(const std::string &directory, const std::vector<OutputFile> &files)
{
    const std::string target = without_trailing_slashes(directory);
    if (target.empty())
        throw OutputError("no output directory given");
    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists && !S_ISDIR(info.st_mode))
        throw OutputError(target + " exists and is not a directory");

    TempDirectory temp(target);
    for (const OutputFile &file : files)
        write_file(temp.path() + "/" + file.name, file.text);

    // A new directory takes the whole set in one rename.
    if (!exists) {
        if (std::rename(temp.path().c_str(), target.c_str()) == 0) {
            temp.release();
            return;
        }
        if (errno != ENOTEMPTY && errno != EEXIST) // else made meanwhile
            throw OutputError("cannot rename " + temp.path() + " to " + target + ": " +
                              error_text(errno));
    }
    // An existing directory may hold other files (a README): replace only
    // the tables, each in one rename.
    for (const OutputFile &file : files) {
        const std::string from = temp.path() + "/" + file.name;
        const std::string to = target + "/" + file.name;
        if (std::rename(from.c_str(), to.c_str()) != 0)
            throw OutputError("cannot rename " + from + " to " + to + ": " + error_text(errno));
    }
}

} // namespace orvo::tools::epsgcsv
