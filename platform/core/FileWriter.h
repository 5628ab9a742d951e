#pragma once
// Writing a file so that a failure never destroys what was there before.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/core/Export.h"

namespace pickchar {

// Sends bytes to an open file, keeping the first error.
class PICKCHAR_API TFileWriter {
public:
    explicit TFileWriter(int fd) : FFd(fd) {}
    // False once any write has failed; nothing is written after that.
    bool Write(const void* data, std::size_t size);
    // The errno of the failed write, 0 while none failed.
    int Error() const { return FError; }

private:
    int FFd;
    int FError = 0;
};

// Writes the file `path` with what `produce` writes, and returns an empty
// string, or the reason it could not (strerror's text, or the reason
// `produce` returned). A regular file or a name not yet taken gets a new
// file beside it in the same directory, flushed to the disk and renamed
// over `path` only when whole: a failure (a full disk, an error of
// `produce`) leaves the old file as it was, its contents and its mode, and
// no partial file behind. A symbolic link stays a link: the chain of links
// is followed, as open() follows it, to the name it leads to, which gets
// the file, a name not yet taken included (as cp writes through a dangling
// link) as long as its folder exists; a loop, or a link into a folder that
// does not exist, is refused with the reason. Anything else that exists (a device, a pipe, a terminal: /dev/stdout) is
// written in place, as renaming over it would replace it.
PICKCHAR_API std::string WriteFileReplacing(const std::string& path, const std::function<std::string(TFileWriter&)>& produce);

}  // namespace pickchar
