/*
 * Keeps a serial exchange with one instrument going across starts, stops and hang-ups. Start and
 * LookTick both end in StartPolling, which reads the identity from the reply frame the link still
 * holds, so an identification must come just before it. The port name and details saved there are
 * what LookTick later searches with.
 */
#include "lifecycle/exchange_lifecycle.h"

#include <utility>

#include "link/lost_device.h"
#include "service/identify.h"

namespace k5861 {

ExchangeLifecycle::ExchangeLifecycle(Link& link, ExchangeOwner& owner,
                                     std::function<std::vector<std::string>()> systemPorts)
    : link_(link), owner_(owner), systemPorts_(std::move(systemPorts)) {}

ExchangeState ExchangeLifecycle::State() const {
  if (state_ == ExchangeState::Polling && !link_.PortOpen()) return ExchangeState::Stopped;
  return state_;
}

void ExchangeLifecycle::Start() {
  if (link_.PortOpen()) return;  // an exchange is already running
  owner_.StopLookTicks();        // a start ends the wait for a lost device
  // Set before the port opens: if OpenPort throws, a start made while Lost leaves the machine
  // Stopped, in step with the look ticks already ended.
  state_ = ExchangeState::Stopped;
  poll_.Reset();
  link_.OpenPort();
  if (!Identify()) {
    link_.ClosePort();
    owner_.StartFailed();
    return;
  }
  StartPolling();
}

void ExchangeLifecycle::Stop() {
  owner_.StopLookTicks();
  state_ = ExchangeState::Stopped;
  owner_.PausePollTicks();
  link_.ClosePort();
  owner_.ExchangeStopped();
}

bool ExchangeLifecycle::Identify() {
  if (service::Identify(link_, owner_.ExchangeAddress())) return true;

  // Cleared only here, so an address that answers at once leaves the previous search's result
  // standing.
  deviceFound_ = false;
  if (const std::optional<std::uint8_t> found = owner_.SearchLine()) {
    deviceFound_ = true;
    // A new address stops the exchange and closes the port; the same one changes nothing.
    owner_.MoveToAddress(*found);
    // No second identification follows the reopening: TakeIdentification relies on the search's
    // reply still being in ReplyFrame.
    if (!link_.PortOpen()) link_.OpenPort();
    owner_.ShowPortHeld();
    return true;
  }
  owner_.ShowNotFound();
  link_.ClosePort();
  return false;
}

void ExchangeLifecycle::TakeIdentification() {
  const service::Identity identity = service::IdentityOf(link_.ReplyFrame);
  kind_ = identity.kind;
  version_ = identity.version;
}

void ExchangeLifecycle::StartPolling() {
  TakeIdentification();
  port_ = link_.Hooks().portName ? link_.Hooks().portName() : std::string();
  portDetails_ = DescribePort(port_);
  state_ = ExchangeState::Polling;
  owner_.PollingStarted();
  owner_.RunPollTicks();
  owner_.ShowPortHeld();
}

void ExchangeLifecycle::PollTick() {
  if (!link_.PortOpen()) return;
  owner_.PausePollTicks();
  PollContext context{link_, poll_, kind_, owner_.ExchangeView()};
  RunPollStage(context);
  if (link_.PortLost()) {
    // The poll ticks stay paused on this path.
    LoseConnection();
    return;
  }
  owner_.ResumePollTicks();  // the interval counts from the end of this step
}

void ExchangeLifecycle::LoseConnection() {
  // Taken before Stop closes the port, so the owner is told of the hang-up itself.
  const SerialError error = link_.LastError();
  Stop();
  // Must follow Stop, which sets Stopped and ends the look ticks.
  state_ = ExchangeState::Lost;
  owner_.ConnectionLost(port_, error);
  owner_.StartLookTicks();
}

void ExchangeLifecycle::LookTick() {
  if (state_ != ExchangeState::Lost) return;
  const std::string path =
      LostDevicePath(port_, portDetails_, SeePortsFor(port_, portDetails_, systemPorts_));
  if (path.empty()) return;
  // Comes before OpenPort, as the device may have returned under another path.
  owner_.SelectPort(path);
  poll_.Reset();
  try {
    link_.OpenPort();
  } catch (const OperatorError&) {
    return;  // there but not ready (permissions being set, another holder): the next look
  }
  if (!service::Identify(link_, owner_.ExchangeAddress())) {
    link_.ClosePort();
    return;
  }
  owner_.StopLookTicks();
  StartPolling();
}

}  // namespace k5861
