// libmm_killat: preloaded into the monitor by the fault bench (faultbench.py),
// it ends the process with SIGKILL on entering the n-th rename or link onto
// one given file, before it is made: a power loss between two steps of a
// swap (the data of a day stored elsewhere or a file written beside, and the
// file not yet replaced), a moment that no watcher of the files can hit
// reliably. A link counts where it puts the file in place: QSaveFile links
// its unnamed temporary file where no file of the name is there, and tries
// that first elsewhere too, then links it beside under a temporary name
// and renames that over the file; the link that cannot go through is not
// counted, so the kill comes at the rename with the temporary file there.
//
//   LD_PRELOAD=libmm_killat.so MM_KILL_AT=<absolute path> [MM_KILL_AT_COUNT=n]
//
// n is 1 unless given. Without MM_KILL_AT every rename goes through as it is.
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> gSeen{0};

// The absolute form of `path` taken relative to `dirfd`, its folder resolved
// (the file itself need not exist).
std::string absolute(int dirfd, const char* path)
{
    if (!path)
        return std::string();
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base))
                return std::string();
        } else {
            const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
            const ssize_t n = readlink(link.c_str(), base, sizeof base - 1);
            if (n <= 0)
                return std::string();
            base[n] = '\0';
        }
        full = std::string(base) + "/" + full;
    }
    const size_t slash = full.rfind('/');
    const std::string folder = full.substr(0, slash);
    char real[PATH_MAX];
    if (!realpath(folder.empty() ? "/" : folder.c_str(), real))
        return full;
    return std::string(real) + full.substr(slash);
}

void maybeKill(const char* from, int toDir, const char* to)
{
    const char* want = std::getenv("MM_KILL_AT");
    if (!want || !*want || absolute(toDir, to) != want)
        return;
    const char* count = std::getenv("MM_KILL_AT_COUNT");
    const int n = count ? std::atoi(count) : 1;
    if (gSeen.fetch_add(1) + 1 == n) {
        std::fprintf(stderr, "libmm_killat: killed on the way from %s to %s\n", from, to);
        std::fflush(stderr);
        raise(SIGKILL);
    }
}

// Whether a file of that name is there (a link onto it would fail).
bool exists(int dir, const char* path)
{
    struct stat st;
    return path && fstatat(dir, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int rename(const char* from, const char* to)
{
    maybeKill(from, AT_FDCWD, to);
    static auto real = next<int (*)(const char*, const char*)>("rename");
    return real ? real(from, to) : (errno = ENOSYS, -1);
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    maybeKill(from, toDir, to);
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return real ? real(fromDir, from, toDir, to) : (errno = ENOSYS, -1);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    maybeKill(from, toDir, to);
    static auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return real ? real(fromDir, from, toDir, to, flags) : (errno = ENOSYS, -1);
}

extern "C" int link(const char* from, const char* to)
{
    if (!exists(AT_FDCWD, to))
        maybeKill(from, AT_FDCWD, to);
    static auto real = next<int (*)(const char*, const char*)>("link");
    return real ? real(from, to) : (errno = ENOSYS, -1);
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    if (!exists(toDir, to))
        maybeKill(from, toDir, to);
    static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return real ? real(fromDir, from, toDir, to, flags) : (errno = ENOSYS, -1);
}
