#include "platform/core/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/SysUtils.h"

namespace pickchar {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Room left for the suffix of a temporary name within a file name's 255 bytes.
constexpr std::size_t MaxTempBase = 200;

std::string WriteInPlace(const std::string& path, const std::function<std::string(TFileWriter&)>& produce) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return Reason(errno);
    TFileWriter writer(fd);
    std::string reason = produce(writer);
    if (reason.empty() && writer.Error() != 0) reason = Reason(writer.Error());
    if (::close(fd) != 0 && reason.empty()) reason = Reason(errno);
    return reason;
}

std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The name a write to `path` lands on: `path` itself, or where the chain of
// symbolic links it starts leads, as open() would follow it, a link whose
// file does not exist yet included. An empty string, or the reason there is
// none: a loop, or a last link into a folder that does not exist (which
// open() would not create either).
std::string FollowLinks(const std::string& path, std::string& target) {
    target = path;
    // The kernel's own limit on the links of one lookup.
    constexpr int MaxLinks = 40;
    for (int hops = 0;; ++hops) {
        struct stat link {};
        if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
        if (hops == MaxLinks) return Reason(ELOOP);
        std::string next(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 0) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), next.data(), next.size());
        if (n < 0) return Reason(errno);
        // A link that grew since lstat: read it again.
        if (static_cast<std::size_t>(n) == next.size()) continue;
        next.resize(static_cast<std::size_t>(n));
        if (!next.empty() && next[0] != '/' && target.find('/') != std::string::npos) next = Folder(target) + "/" + next;
        target = std::move(next);
    }
    if (target == path) return {};
    struct stat folder {};
    if (::stat(Folder(target).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        return Reason(ENOENT) + " (the link leads to '" + EscapeControls(target) + "', whose folder does not exist)";
    }
    return {};
}

}  // namespace

bool TFileWriter::Write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (FError == 0 && size > 0) {
        const ssize_t n = ::write(FFd, p, size);
        if (n < 0) {
            if (errno != EINTR) FError = errno;
            continue;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return FError == 0;
}

std::string WriteFileReplacing(const std::string& path, const std::function<std::string(TFileWriter&)>& produce) {
    std::string target;
    if (const std::string reason = FollowLinks(path, target); !reason.empty()) return reason;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return Reason(EISDIR);
    if (exists && !S_ISREG(old.st_mode)) return WriteInPlace(target, produce);

    // A new name beside the target, in the same file system so the rename
    // is one step; O_EXCL never opens a name that exists, a link included.
    const std::size_t slash = target.rfind('/');
    const std::string dir = Folder(target);
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, MaxTempBase);
    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = prefix + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return Reason(errno);
    }
    if (fd < 0) return Reason(EEXIST);

    auto fail = [&](const std::string& reason) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return reason;
    };
    // The new file keeps the old one's permissions; a new name gets the umask's.
    if (exists) ::fchmod(fd, old.st_mode & 07777);
    TFileWriter writer(fd);
    std::string reason = produce(writer);
    if (reason.empty() && writer.Error() != 0) reason = Reason(writer.Error());
    if (!reason.empty()) return fail(reason);
    // A full disk may only show when the data is flushed.
    if (::fsync(fd) != 0) return fail(Reason(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(Reason(errno));
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(Reason(errno));
    // The rename reaches the disk with its directory.
    if (const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return {};
}

}  // namespace pickchar
