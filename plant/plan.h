// The writes that make a line hold what a line file says, planned before any is sent, and their
// application with every field read back.
//
// An entry's instrument is looked for where it answers now (`from`, else its address, at the
// line's rate), half way (that address at the new rate: a move whose address write was not made
// yet) and where the file wants it (its address at its rate: a move made already); a place two
// entries may mean goes to the one that has no other. What it holds then decides what is
// written: only what differs; a field the entry leaves out stays as the instrument holds it.
// Before any write the plan is refused for a kind or model other than the file's, another
// firmware, a setting the kind does not keep, values the settings write refuses (judged on what
// the instrument will hold after the plan), and moves that collide: onto a place where another
// instrument answers, or two entries onto one place. Moves that wait for each other are ordered
// so that none collides; a circle of them is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lines/lines_config.h"
#include "plant/compare.h"
#include "plant/held.h"
#include "service/operation.h"

namespace k5861::plant {

// The line's port at a chosen rate: the owner reopens it when it runs at another. May throw (a
// port that cannot be opened again); the plan and the application take that as a lost port.
class LinePort {
 public:
  virtual ~LinePort() = default;
  virtual Link& At(int baud) = 0;
};

struct Place {
  std::uint8_t address = 0;
  int baud = 0;
  bool operator==(const Place&) const = default;
};

// A setting to write: its slot, the value as the wire carries it, and what the instrument held.
struct SettingWrite {
  SettingSlot slot;
  double value = 0;
  double was = 0;
};

struct InstrumentPlan {
  lines::InstrumentConfig entry;
  Place now;                           // where it answers
  Place target;                        // where the file wants it
  Held held;                           // what it holds now
  std::vector<FieldRow> fields;        // the entry's fields against what it holds
  std::vector<SettingWrite> settings;  // in the settings write's order
  std::optional<std::string> text;     // to write (the file's text, unpadded)
  bool moveRate = false;               // the rate write, at `now`
  bool moveAddress = false;            // then the address write, at the target's rate

  bool Changes() const { return !settings.empty() || text || moveRate || moveAddress; }
};

struct Plan {
  std::vector<InstrumentPlan> instruments;  // in the order they are applied
  // Why the plan cannot be applied, one reason a line; empty when it can.
  std::vector<std::string> refusals;
  bool portLost = false;  // the port failed while the line was read
  bool stopped = false;   // the caller stopped the reading
};

struct PlanOptions {
  std::vector<std::uint8_t> only;  // the entries' addresses to apply; empty: all
  bool force = false;    // past the plausibility checks (values, firmware, address 250, collisions)
  int replyWaitMs = 30;  // the collision probes' reply wait (the survey's)
};

// Reads the line (the entries of `line`, or those of `options.only`) through `port` and plans.
// Nothing is written.
Plan MakePlan(const lines::LineConfig& line, LinePort& port, const PlanOptions& options,
              service::OperationControl& control = service::NoControl());

enum class Outcome {
  Unchanged,  // held what the file says already
  Written,    // written, and read back the same
  Failed,     // written, and read back otherwise or not at all (`reason`)
  NotDone,    // not reached: the application stopped before it
};

struct ReportRow {
  std::uint8_t address = 0;  // the entry's address
  std::string field;
  std::string was;     // what the instrument held
  std::string wanted;  // what the file says
  Outcome outcome = Outcome::Unchanged;
  std::string reason;  // for Failed: what came back ("reads 5", "silent")
};

enum class StopReason {
  None,         // every instrument was gone through
  Interrupted,  // the caller asked to stop (Ctrl+C)
  PortLost,     // the port failed
  Silent,       // an instrument stopped answering
};

struct ApplyReport {
  std::vector<ReportRow> rows;
  StopReason stop = StopReason::None;
  bool allHeld = true;  // every row Unchanged or Written
};

// The report's rows of a plan before anything is written: each field Unchanged or NotDone.
std::vector<ReportRow> PlanRows(const Plan& plan);

// Applies `plan` through `port`: per instrument in its order the settings, the text, the rate,
// the address, each read back after it as the settings write's callers do (a move by the
// identification at its new place). Stops after the exchange in progress when StopRequested(),
// when the port fails, or when an instrument stops answering; what was not reached is NotDone,
// and applying the file again finishes it.
ApplyReport ApplyPlan(const Plan& plan, LinePort& port,
                      service::OperationControl& control = service::NoControl());

// What the plan's writes cost at the least: the write pauses and the line time of the
// read-backs' exchanges at their rates, in ms.
double ApplyFloorMs(const Plan& plan);

}  // namespace k5861::plant
