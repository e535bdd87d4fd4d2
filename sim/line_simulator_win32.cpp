// The line simulator needs a pseudo-terminal, which Windows does not offer: there the simulator
// keeps its instruments and faults but cannot start, and says why.
#include <mutex>

#include "sim/line_simulator.h"

namespace k5861::sim {

// mu guards the list; the methods that touch it take the lock first.
struct LineSimulator::Impl {
  mutable std::mutex mu;
  std::vector<Instrument> instruments;
};

LineSimulator::LineSimulator() : impl_(std::make_unique<Impl>()) {}
LineSimulator::~LineSimulator() = default;

void LineSimulator::AddInstrument(const Instrument& instrument) {
  std::lock_guard lock(impl_->mu);
  impl_->instruments.push_back(instrument);
}

// fn runs with mu held, so it can edit the list in place, but a call from inside it to
// AddInstrument, Instruments or WithInstruments would lock the same non-recursive mutex again.
void LineSimulator::WithInstruments(const std::function<void(std::vector<Instrument>&)>& fn) {
  std::lock_guard lock(impl_->mu);
  fn(impl_->instruments);
}

// The copy is made under the lock, so the caller's list does not follow later edits.
std::vector<Instrument> LineSimulator::Instruments() const {
  std::lock_guard lock(impl_->mu);
  return impl_->instruments;
}

void LineSimulator::AddFault(const FaultRule&) {}
void LineSimulator::ClearFaults() {}
void LineSimulator::SetTurnaround(std::chrono::microseconds) {}

// Changes no state: Running stays false and DevicePath stays empty however often this is called.
bool LineSimulator::Start(std::string* error) {
  if (error) *error = "the line simulator needs pseudo-terminals, which this system lacks";
  return false;
}

void LineSimulator::Stop() {}
bool LineSimulator::Running() const { return false; }
std::string LineSimulator::DevicePath() const { return {}; }
std::vector<TrafficEntry> LineSimulator::Traffic() const { return {}; }
std::vector<TrafficEntry> LineSimulator::Requests() const { return {}; }
void LineSimulator::ClearTraffic() {}
// Returns at once instead of sitting out the timeout, since no line runs here that could receive a
// request.
bool LineSimulator::WaitForRequests(std::size_t, std::chrono::milliseconds) const { return false; }
void LineSimulator::SetEcho(bool) {}

}  // namespace k5861::sim
