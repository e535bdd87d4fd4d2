// A serial line with instruments, as a port the program opens by name (DevicePath()).
//
// On POSIX systems the line sits behind a pseudo-terminal (DevicePath() is e.g. /dev/pts/7) that
// any program may open: a worker thread reads the requests from the master side and writes the
// replies at their time. Windows has no pseudo-terminals: there the line is a port inside the
// program, opened through OpenSerialPort by its name "SIM" (simulated_port.h). Either way the
// instruments, pacing, faults and traffic log are those of SimulatedLine (simulated_line.h). As
// with a real port, what the program left unread is gone when it opens the device again.
#pragma once

#include <memory>
#include <string>

#include "sim/simulated_line.h"

namespace k5861::sim {

class LineSimulator : public SimulatedLine {
 public:
  LineSimulator();
  ~LineSimulator();  // stops the line
  LineSimulator(const LineSimulator&) = delete;
  LineSimulator& operator=(const LineSimulator&) = delete;

  // Makes the line available as DevicePath(). False (with a reason) on failure.
  bool Start(std::string* error = nullptr);
  void Stop();
  // False before Start, after Stop, and once a vanishing port has gone.
  bool Running() const;
  // The name the program opens, e.g. /dev/pts/7 or SIM. Empty before Start.
  std::string DevicePath() const;
  // True where a request the program writes is in the traffic log by the time its Write returns
  // (the port inside the program answers it there and then); false where the line takes it a
  // little later (the pseudo-terminal's worker, once the request's bytes are through).
  bool LogsRequestsAsWritten() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace k5861::sim
