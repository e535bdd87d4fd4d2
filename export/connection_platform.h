// The few socket calls that differ between the platforms, for connection.cpp (which holds the
// rules: the deadline, the stop, the address texts): connection_posix.cpp and
// connection_win32.cpp each define them.
#pragma once

#include <httplib.h>

#include <string>

namespace k5861::exporter::platform {

// What one wait for a socket came to.
enum class Readiness { kReady, kNotYet, kFailed };

// Waits at most `timeoutMs` until `connection` can be read (or written); kNotYet after the
// time-out or an interrupted wait.
Readiness PollSocket(socket_t connection, bool write, int timeoutMs);

// The resolver's words for a failed getaddrinfo's `status`.
std::string ResolverError(int status);

}  // namespace k5861::exporter::platform
