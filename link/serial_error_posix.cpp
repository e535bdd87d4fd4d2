// errno to SerialError, once for every POSIX call of the port layer.
#include <cerrno>
#include <cstring>

#include "link/serial_error.h"

namespace k5861 {

SerialError SerialErrorFromSystem(long code) {
  SerialError error;
  error.code = code;
  error.text = std::strerror(static_cast<int>(code));
  switch (code) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:  // a device node without its device (an empty ttyS slot, a gone USB minor)
    case ENODEV:
      error.kind = SerialErrorKind::NotFound;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      error.kind = SerialErrorKind::Permission;
      break;
    case EBUSY:
    case EWOULDBLOCK:  // another opener's lock
      error.kind = SerialErrorKind::Busy;
      break;
    case ENOTTY:
    case EISDIR:
      error.kind = SerialErrorKind::NotAPort;
      break;
    case EIO:  // what a tty answers after its hang-up
      error.kind = SerialErrorKind::HangUp;
      break;
    case ETIMEDOUT:
      error.kind = SerialErrorKind::TimedOut;
      break;
    default:
      error.kind = SerialErrorKind::Io;
      break;
  }
  return error;
}

}  // namespace k5861
