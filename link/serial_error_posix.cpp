// errno to SerialError, once for every POSIX call of the port layer.
#include <cerrno>
#include <cstring>
#include <iterator>

#include "link/serial_error.h"

namespace k5861 {

namespace {

using enum SerialErrorKind;

constexpr SystemCodeKind kKinds[] = {
    {ENOENT, NotFound},
    {ENOTDIR, NotFound},
    // A device node without its device (an empty ttyS slot, a gone USB minor).
    {ENXIO, NotFound},
    {ENODEV, NotFound},
    {EACCES, Permission},
    {EPERM, Permission},
    {EROFS, Permission},
    {EBUSY, Busy},
    {EWOULDBLOCK, Busy},  // another opener's lock
    {ENOTTY, NotAPort},
    {EISDIR, NotAPort},
    {EIO, HangUp},  // what a tty answers after its hang-up
    {ETIMEDOUT, TimedOut},
};

}  // namespace

SerialError SerialErrorFromSystem(long code) {
  return SerialErrorByTable(code, std::strerror(static_cast<int>(code)), kKinds, std::size(kKinds));
}

}  // namespace k5861
