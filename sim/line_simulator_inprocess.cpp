// The line as a port inside the program, for systems without pseudo-terminals (Windows): Start
// registers the name "SIM" (then "SIM2", ... while that one is taken) with OpenSerialPort, and
// every open of that name is a fresh simulated port on this line. As a real port, it is open at
// most once at a time.
#include <atomic>
#include <mutex>

#include "sim/line_simulator.h"
#include "sim/simulated_port.h"

namespace k5861::sim {

namespace {

// Holds the line's one open port; closing it lets the next open in.
class ExclusivePort final : public SerialPort {
 public:
  ExclusivePort(std::unique_ptr<SerialPort> port, std::shared_ptr<std::atomic<bool>> busy)
      : port_(std::move(port)), busy_(std::move(busy)) {}
  ~ExclusivePort() override { *busy_ = false; }
  int Read(std::uint8_t* buffer, int count) override { return port_->Read(buffer, count); }
  int Write(const std::uint8_t* data, int count) override { return port_->Write(data, count); }
  void DiscardInput() override { port_->DiscardInput(); }
  bool WaitForInput(int ms) override { return port_->WaitForInput(ms); }
  SerialError LastError() const override { return port_->LastError(); }

 private:
  std::unique_ptr<SerialPort> port_;
  std::shared_ptr<std::atomic<bool>> busy_;
};

}  // namespace

struct LineSimulator::Impl {
  std::mutex mu;
  std::string name;  // under mu; empty while stopped
  // Shared with the registered factory: a vanished port takes the line down with it.
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
};

LineSimulator::LineSimulator() : impl_(std::make_unique<Impl>()) {}

LineSimulator::~LineSimulator() { Stop(); }

bool LineSimulator::Start(std::string* error) {
  std::lock_guard lock(impl_->mu);
  if (!impl_->name.empty()) {
    if (*impl_->running) {
      if (error) *error = "the simulator is already running";
      return false;
    }
    UnregisterInProcessPort(impl_->name);  // a line whose port vanished starts afresh
    impl_->name.clear();
  }
  std::string name = "SIM";
  for (int n = 2; IsInProcessPort(name); ++n) name = "SIM" + std::to_string(n);
  auto running = std::make_shared<std::atomic<bool>>(true);
  impl_->running = running;
  const SimulatedLine line = *this;
  auto busy = std::make_shared<std::atomic<bool>>(false);
  RegisterInProcessPort(
      name,
      [line, running, busy](int baud, const SerialTimeouts& timeouts,
                            SerialError* error) -> std::unique_ptr<SerialPort> {
        const auto fail = [error](SerialErrorKind kind, const char* text) {
          if (error) *error = SerialError{kind, 0, text, {}, {}};
          return std::unique_ptr<SerialPort>();
        };
        // Gone with a vanished port, as an adapter pulled out.
        if (!*running) return fail(SerialErrorKind::NotFound, "the simulated line has gone");
        if (busy->exchange(true))
          return fail(SerialErrorKind::Busy, "the simulated line is open already");
        return std::make_unique<ExclusivePort>(
            OpenSimulatedPort(line, baud, timeouts, [running] { *running = false; }), busy);
      });
  impl_->name = name;
  return true;
}

void LineSimulator::Stop() {
  std::lock_guard lock(impl_->mu);
  if (impl_->name.empty()) return;
  *impl_->running = false;
  UnregisterInProcessPort(impl_->name);
  impl_->name.clear();
}

bool LineSimulator::Running() const { return *impl_->running; }

bool LineSimulator::LogsRequestsAsWritten() const { return true; }

std::string LineSimulator::DevicePath() const {
  std::lock_guard lock(impl_->mu);
  return impl_->name;
}

}  // namespace k5861::sim
