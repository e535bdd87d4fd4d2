// The life of the main window's exchange with one instrument, as a state machine:
//
//   Stopped --Start, identified--> Polling --port hung up--> Lost --device back, identified-->
//   Polling
//      ^                              |                       |
//      +------------- Stop -----------+-----------------------+
//
// A start identifies the instrument at the owner's address (offering the owner's search when the
// address is silent) and polls it; the poll runs one half-exchange a tick; a port that hangs up in
// mid-exchange is closed and its device looked for at every look tick, without blocking, until it
// is back (then identified afresh, without a search: nobody is there to answer one) or the
// exchange is stopped. The owner's timers drive the ticks (PollTick, LookTick); the machine tells
// the owner when to start and stop them and what to show. No window toolkit here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/exchange.h"
#include "link/serial_port.h"
#include "polling/poll_steps.h"

namespace k5861 {

enum class ExchangeState {
  Stopped,  // no exchange: the port is closed (or held by someone else, a dialog), no ticks
  Polling,  // the port is open and the poll ticks run the main cycle
  Lost,     // the port hung up in mid-exchange; the look ticks wait for its device
};

// What the exchange needs of the window that runs it. Every call comes from the machine's own
// calls (Start, Stop, the ticks), on the owner's thread.
class ExchangeOwner {
 public:
  // The address the exchange talks to: the address box's value now.
  virtual std::uint8_t ExchangeAddress() const = 0;
  // Where the poll steps put their texts.
  virtual PollView& ExchangeView() = 0;
  // The address did not answer the identification: the operator's search of the line. The
  // address found, or none when the search was declined, stopped or found nothing.
  virtual std::optional<std::uint8_t> SearchLine() = 0;
  // The search found `address`: the owner's address from now on. The owner may stop the
  // exchange on it (a new address does): the machine opens the port again if it is closed.
  virtual void MoveToAddress(std::uint8_t address) = 0;
  // Tells the operator that no instrument was found (after a search that found nothing).
  virtual void ShowNotFound() = 0;
  // The port is open for an identified instrument: the owner shows the exchange running.
  virtual void ShowPortHeld() = 0;

  // The poll ticks: RunPollTicks installs PollTick as the ticks' handler (on behalf of the
  // machine) at the rate's interval and starts them; PausePollTicks and ResumePollTicks stop and
  // start them again with that handler and interval (the interval counts from the resume).
  virtual void RunPollTicks() = 0;
  virtual void PausePollTicks() = 0;
  virtual void ResumePollTicks() = 0;
  // The look ticks while the device is lost: LookTick at every one.
  virtual void StartLookTicks() = 0;
  virtual void StopLookTicks() = 0;

  // What changed, for the owner's view. PollingStarted: the identified instrument is polled from
  // now on (Kind and Version hold its identity). StartFailed: a start found no instrument (the
  // port is closed). ExchangeStopped: the exchange has stopped, whatever stopped it.
  // ConnectionLost: the port `port` hung up for `error`; the device is looked for.
  virtual void PollingStarted() = 0;
  virtual void StartFailed() = 0;
  virtual void ExchangeStopped() = 0;
  virtual void ConnectionLost(const std::string& port, const SerialError& error) = 0;
  // The lost device is back at `path` (perhaps another path than before): the port from now on.
  virtual void SelectPort(const std::string& path) = 0;

 protected:
  ~ExchangeOwner() = default;
};

class ExchangeLifecycle {
 public:
  // `systemPorts` lists the machine's ports, asked while a lost device is looked for by its USB
  // serial number (none asked when it is empty). Both references outlive the machine.
  ExchangeLifecycle(Link& link, ExchangeOwner& owner,
                    std::function<std::vector<std::string>()> systemPorts = {});

  // Polling only while the port is open: a port closed behind the machine's back (the window's
  // exit, a dialog) ends the poll as a stop does.
  ExchangeState State() const;
  // Kind letter and firmware version of the last identification; 0 before any. A stop keeps them.
  std::uint8_t Kind() const { return kind_; }
  std::uint8_t Version() const { return version_; }
  // True when the last identification that needed the search found the instrument by it.
  bool DeviceFound() const { return deviceFound_; }
  // The poll state, shared with whoever borrows the poll ticks (the cuts' read).
  PollState& Poll() { return poll_; }
  const PollState& Poll() const { return poll_; }
  // The port of the running (or lost) exchange as it was named when the exchange started.
  const std::string& Port() const { return port_; }

  // "Старт": nothing when the port is open already; else the poll state afresh, the port opened
  // (OperatorError when it cannot be), the instrument identified (Identify) and polled. A start
  // that finds no instrument closes the port and ends Stopped.
  void Start();
  // Stops whatever runs (the poll, the wait for a lost device) and closes the port. May be called
  // when nothing runs.
  void Stop();
  // Identifies the instrument at the owner's address; the port must be open. When the address is
  // silent, the owner's search; when that finds nothing too, ShowNotFound and the port closed.
  // True: the identification reply is in the link's ReplyFrame (TakeIdentification reads it).
  bool Identify();
  // Kind and version from the identification reply in the link's ReplyFrame.
  void TakeIdentification();

  // One tick of the main cycle: one half-exchange of the current stage. Nothing, not even the
  // ticks touched, when the port is closed; a port that hangs up during the step ends Lost.
  void PollTick();
  // One look for the lost device: back at a path, its port opens and it answers the
  // identification, and the poll goes on (Polling); else the machine stays Lost and waits for the
  // next look. Never blocks on a device that is away. Nothing unless Lost.
  void LookTick();

 private:
  // Polls the instrument whose identification reply the link holds, from now on.
  void StartPolling();
  void LoseConnection();

  Link& link_;
  ExchangeOwner& owner_;
  std::function<std::vector<std::string>()> systemPorts_;
  ExchangeState state_ = ExchangeState::Stopped;
  std::uint8_t kind_ = 0;
  std::uint8_t version_ = 0;
  bool deviceFound_ = false;
  PollState poll_;
  std::string port_;
  PortDetails portDetails_;
};

}  // namespace k5861
