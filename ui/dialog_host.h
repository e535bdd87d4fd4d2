// The main window as the service dialogs see it: the link and the boxes they change, the
// identified kind and version, the identification with its search, and the poll timer. The
// dialogs know this much of the window and nothing more.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/exchange.h"
#include "polling/poll_steps.h"
#include "service/settings_write.h"

class QObject;
class QWidget;

namespace k5861 {

class DialogHost : public service::LineSettings {
 public:
  // The window the dialogs open over.
  virtual QWidget* HostWindow() = 0;
  virtual Link& HostLink() = 0;

  // Kind letter and firmware version of the last identification; 0 before any.
  virtual std::uint8_t Kind() const = 0;
  virtual std::uint8_t Version() const = 0;
  // The rate the baud box shows.
  virtual int BaudRate() const = 0;
  virtual int BaudIndex() const = 0;
  // The user text the window shows now.
  virtual QString UserTextShown() const = 0;
  // The user's decimal separator (UTF-8).
  virtual std::string DecimalSeparator() const = 0;

  // Identifies the instrument at the address box's address (the port must be open); when it
  // does not answer, offers the search and, when that finds nothing, tells the operator and
  // closes the port. True: the identification reply is in the link's ReplyFrame.
  virtual bool IdentifyDevice() = 0;
  // Takes kind and version from the identification reply.
  virtual void TakeIdentification() = 0;
  // Stops the poll timer and closes the port.
  virtual void StopExchange() = 0;

  // The poll state and the timer that drives it (PollTimer: the timer as an object whose
  // destruction a dialog can watch). StartPollTicks makes `tick` the timer's
  // handler on behalf of `owner` and starts the timer; ReleasePollTicks stops the exchange and
  // drops the handler if it is still the one `owner` installed.
  virtual PollState& SharedPoll() = 0;
  virtual QObject* PollTimer() = 0;
  virtual void StartPollTicks(std::function<void()> tick, const void* owner) = 0;
  virtual void ReleasePollTicks(const void* owner) = 0;

  // A write to the instrument has ended: `text` says what the instrument now holds (read back
  // where the protocol allows). The window shows it for a while; a host without a view drops it.
  virtual void ReportWrite(const QString& text) { (void)text; }
  // What a write through a dialog changed, confirmed by the instrument: it answers at
  // `toAddress` and `toBaudIndex` now (a move, else its place as before), and holds `text` when
  // one was read back. The windows that list instruments update theirs; a host without them
  // drops it.
  struct InstrumentChange {
    std::uint8_t fromAddress = 0;
    int fromBaudIndex = 0;
    std::uint8_t toAddress = 0;
    int toBaudIndex = 0;
    std::optional<std::string> text;
  };
  virtual void InstrumentChanged(const InstrumentChange& change) { (void)change; }

 protected:
  ~DialogHost() override = default;
};

}  // namespace k5861
