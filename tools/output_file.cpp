#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace orvo::tools {
namespace {

// The temporary file's name for the signal handler, which may only make
// async-signal-safe calls; set and cleared with every signal blocked, so
// the handler never sees half a name or a name that is no longer ours.
char g_temp_path[4096];
volatile std::sig_atomic_t g_temp_set = 0;

extern "C" void RemoveTempAndDie(int sig)
{
    if (g_temp_set)
        unlink(g_temp_path);
    // The handler was reset to the default on entry; the signal is not
    // blocked, so raising it again ends the process as it would have.
    raise(sig);
}

// Blocks every signal for the life of the object.
class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &saved_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsBlocked(const SignalsBlocked &) = delete;
    SignalsBlocked &operator=(const SignalsBlocked &) = delete;

private:
    sigset_t saved_;
};

void ForgetTemp()
{
    SignalsBlocked blocked;
    g_temp_set = 0;
    g_temp_path[0] = '\0';
}

mode_t Umask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Whether the process may write the existing file: root is refused only
// a file nobody may write, as a read-only mark it should respect too.
bool MayWrite(const std::string &path, const struct stat &st)
{
    if (geteuid() == 0)
        return (st.st_mode & 0222) != 0;
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

void RemoveOutputOnFatalSignals()
{
    // Every signal whose default action ends the process.
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        signals.push_back(sig);
    for (int sig : signals) {
        struct sigaction old_action;
        if (sigaction(sig, nullptr, &old_action) != 0)
            continue;
        if (old_action.sa_handler == SIG_IGN)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = RemoveTempAndDie;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(sig, &action, nullptr);
    }
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        close(fd_);
    if (created_ && !committed_) {
        unlink(g_temp_path);
        ForgetTemp();
    }
}

bool OutputFile::Prepare(const std::string &path, mode_t new_mode)
{
    path_ = path;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            Report(path, std::strerror(errno));
            return false;
        }
        mode_ = new_mode & 0777 & ~Umask();
        return true;
    }
    if (S_ISLNK(st.st_mode)) {
        Report(path, "is a symbolic link; not replaced (name the file it points to)");
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Report(path, "exists and is not a regular file; not replaced");
        return false;
    }
    if (!MayWrite(path, st)) {
        Report(path, "is read-only; not replaced");
        return false;
    }
    existed_ = true;
    mode_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
    return true;
}

TiffPtr OutputFile::Open(const std::string &mode)
{
    const size_t slash = path_.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    const std::string pattern = dir + "." + base + ".XXXXXX";
    if (pattern.size() >= sizeof g_temp_path) {
        Report(path_, "path too long");
        return nullptr;
    }
    // The name lives in g_temp_path alone, so that nothing between its
    // creation and its removal can fail before the file is known to be ours.
    {
        SignalsBlocked blocked;
        std::memcpy(g_temp_path, pattern.c_str(), pattern.size() + 1);
        fd_ = mkostemp(g_temp_path, O_CLOEXEC);
        if (fd_ >= 0) {
            g_temp_set = 1;
            created_ = true;
        }
    }
    if (fd_ < 0) {
        const int error = errno;
        ForgetTemp();
        Report(path_, std::string("cannot create a file beside it: ") + std::strerror(error));
        return nullptr;
    }
    // An existing file keeps its owner where the process may give it, or
    // at least its group; otherwise the new file is the process's own.
    if (existed_ && fchown(fd_, uid_, gid_) != 0) {
        if (fchown(fd_, static_cast<uid_t>(-1), gid_) != 0)
            errno = 0;
    }
    if (fchmod(fd_, mode_) != 0) {
        Report(path_, std::strerror(errno));
        return nullptr;
    }
    SetCurrentFile(path_);
    // libtiff closes its own descriptor; ours stays for the final sync.
    const int tiff_fd = dup(fd_);
    if (tiff_fd < 0) {
        Report(path_, std::strerror(errno));
        return nullptr;
    }
    TiffPtr tif = OpenTiffDescriptor(tiff_fd, path_, mode.c_str());
    if (!tif) {
        close(tiff_fd);
        Report(path_, "cannot start writing");
    }
    return tif;
}

bool OutputFile::Commit()
{
    if (fsync(fd_) != 0) {
        Report(path_, std::strerror(errno));
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        Report(path_, std::strerror(errno));
        return false;
    }
    {
        SignalsBlocked blocked;
        if (rename(g_temp_path, path_.c_str()) != 0) {
            const int error = errno;
            Report(path_, std::strerror(error));
            return false;
        }
        committed_ = true;
        g_temp_set = 0;
        g_temp_path[0] = '\0';
    }
    return true;
}

std::string OutputFile::TemporaryPath() const { return created_ ? g_temp_path : ""; }

} // namespace orvo::tools
