/*
 * Works out what must be written to bring the instruments of a line to what the file says, then
 * writes it and reads it back. MakePlan reads the possible places, assigns the instruments found
 * to entries, lists the differences and checks them, and OrderMoves sorts the result so that moves
 * do not collide. Problems are gathered as refusals while planning goes on, so a caller must look
 * at them before ApplyPlan, which reads only the instruments. ApplyPlan depends on that order and
 * on the rows PlanRows lays out, and tracks the current address and rate through PlaceSettings.
 */
#include "plant/plan.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <set>

#include "link/baud.h"
#include "link/commands.h"
#include "link/frame.h"
#include "link/kinds.h"
#include "link/number_text.h"
#include "link/texts.h"
#include "link/user_text_frames.h"
#include "service/settings_write.h"
#include "service/survey.h"
#include "service/user_text.h"

namespace k5861::plant {
namespace {

std::string PlaceText(const Place& place) {
  return SayText("address %1 at %2 baud",
                 {std::to_string(place.address), std::to_string(place.baud)});
}

std::string KindLetter(std::uint8_t kind) { return std::string(1, static_cast<char>(kind)); }

// Where the link talks: the address the settings write moves, the rate reopened through the
// port.
class PlaceSettings : public service::LineSettings {
 public:
  PlaceSettings(LinePort& port, Place place) : port_(port), place_(place) {}
  std::uint8_t Address() const override { return place_.address; }
  void SetAddress(std::uint8_t address) override { place_.address = address; }
  // `index` must be a valid position in kBaudRates. Asking the port for the new rate may replace
  // the link in use, so ApplyPlan fetches its link again after a move.
  void SetBaudIndex(int index) override {
    place_.baud = kBaudRates[static_cast<std::size_t>(index)];
    port_.At(place_.baud);
  }
  const Place& Now() const { return place_; }

 private:
  LinePort& port_;
  Place place_;
};

// The link at `baud`; none when the port cannot be had.
Link* LinkAt(LinePort& port, int baud) {
  // A port that throws and one that comes back closed are the same to the callers: both give
  // nullptr, which they report as a lost port.
  try {
    Link& link = port.At(baud);
    return link.PortOpen() ? &link : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool Lost(const Link& link) {
  return link.PortLost() || link.LastReplyFailure() == ReplyFailure::PortLost;
}

// What the instrument will hold after the plan, by field: the file's value where it writes one,
// else what it holds.
std::map<service::SettingField, double> HeldAfter(const InstrumentPlan& plan,
                                                  const std::vector<SettingSlot>& slots) {
  std::map<service::SettingField, double> after;
  // Held values go in first and planned writes replace them, so a field the file leaves alone
  // still counts with its present value. A setting that was neither read nor planned has no entry
  // in the map, hence the find() calls in the checks.
  for (std::size_t i = 0; i < slots.size() && i < plan.held.settings.size(); ++i)
    if (plan.held.settings[i]) after[slots[i].field] = *plan.held.settings[i];
  for (const SettingWrite& write : plan.settings) after[write.slot.field] = write.value;
  return after;
}

// The checks of one instrument's plan; each reason refuses it.
void CheckInstrument(const InstrumentPlan& plan, const HeldRead& read, bool force,
                     std::vector<std::string>& refusals) {
  const std::string who = SayText("address %1", {std::to_string(plan.entry.address)});
  const auto refuse = [&](const std::string& reason) { refusals.push_back(who + ": " + reason); };
  // Only reasons passed through here give way to `force`. A wrong kind or model, an unknown
  // setting and an incomplete read refuse the plan regardless.
  const auto refuseUnlessForced = [&](const std::string& reason) {
    if (!force) refuse(reason + " " + SayText("(--force writes it anyway)"));
  };
  const std::uint8_t kindNow = plan.held.identity.kind;
  const KindInfo* kind = FindKind(kindNow);
  if (kind == nullptr) {
    refuse(SayText("the instrument is of kind %1, which this program does not know",
                   {KindLetter(kindNow)}));
    // Without a known kind there are no slots to judge the settings by, so further reasons would
    // be noise. The same holds for the kind mismatch below.
    return;
  }
  if (plan.entry.kind && *plan.entry.kind != kindNow) {
    refuse(SayText("the file says kind %1, the instrument is of kind %2",
                   {KindLetter(*plan.entry.kind), KindLetter(kindNow)}));
    return;
  }
  if (plan.entry.model && *plan.entry.model != kind->model)
    refuse(SayText("the file says model %1, the instrument is a %2",
                   {*plan.entry.model, std::string(kind->model)}));
  if (plan.entry.firmware && *plan.entry.firmware != plan.held.identity.version)
    refuseUnlessForced(SayText(
        "the file says firmware %1, the instrument has %2",
        {std::to_string(*plan.entry.firmware), std::to_string(plan.held.identity.version)}));
  const std::vector<SettingSlot> slots = SettingSlots(kindNow);
  for (const lines::HeldSetting& setting : plan.entry.settings)
    if (FindSlot(slots, setting.name) == nullptr)
      refuse(SayText("kind %1 keeps no %2", {KindLetter(kindNow), setting.name}));
  if (!read.missing.empty()) {
    std::string names;
    for (const std::string& name : read.missing) names += (names.empty() ? "" : ", ") + name;
    refuse(SayText("no answer when reading %1", {names}));
  }
  // The values the settings write refuses, judged on what it will hold.
  const auto after = HeldAfter(plan, slots);
  const auto max = after.find(service::SettingField::Max);
  const auto min = after.find(service::SettingField::Min);
  if (max != after.end() && min != after.end() && min->second > max->second) {
    std::string minName, maxName;
    for (const SettingSlot& slot : slots) {
      if (slot.field == service::SettingField::Min) minName = slot.name;
      if (slot.field == service::SettingField::Max) maxName = slot.name;
    }
    refuseUnlessForced(SayText("%1 %2 would be above %3 %4", {minName, NumberText(min->second),
                                                              maxName, NumberText(max->second)}));
  }
  for (const SettingSlot& slot : slots) {
    const bool ratio =
        slot.field == service::SettingField::Kt || slot.field == service::SettingField::Kn;
    // Ratios the file does not mention are judged as well: a held ratio of 0 refuses the plan
    // unless it is forced or the file replaces it with a positive one.
    const auto value = after.find(slot.field);
    if (ratio && value != after.end() && value->second <= 0)
      refuseUnlessForced(
          SayText("%1 %2: a transformer ratio is above 0", {slot.name, NumberText(value->second)}));
  }
  if (plan.moveRate && kind->baudNeedsVersion && plan.held.identity.version == 0)
    refuse(SayText("version 0 of kind %1 keeps its rate", {KindLetter(kindNow)}));
  if (plan.moveAddress && plan.target.address == kRecordCutAddress)
    refuseUnlessForced(SayText("address %1 is where every instrument takes the cut record",
                               {std::to_string(kRecordCutAddress)}));
}

// The fields of the plan: what differs is written.
void PlanFields(InstrumentPlan& plan) {
  const std::vector<SettingSlot> slots = SettingSlots(plan.held.identity.kind);
  // The settings write's order: upper setpoint, lower setpoint, current ratio, voltage ratio.
  for (const service::SettingField field : {service::SettingField::Max, service::SettingField::Min,
                                            service::SettingField::Kt, service::SettingField::Kn})
    for (const lines::HeldSetting& setting : plan.entry.settings) {
      const SettingSlot* slot = FindSlot(slots, setting.name);
      if (slot == nullptr || slot->field != field) continue;
      const std::size_t index = static_cast<std::size_t>(slot - slots.data());
      // A value that was not read is planned as a write with `was` at 0, because nothing shows
      // that it is already right. CheckInstrument refuses such a plan through the read's `missing`
      // list, so that 0 never counts as a real earlier value.
      const bool read = index < plan.held.settings.size() && plan.held.settings[index];
      const double was = read ? *plan.held.settings[index] : 0;
      const double wanted = OnTheWire(setting.value);
      // Both sides are in wire form, so exact comparison is right here. Comparing the file's raw
      // number could plan the same write again on every run.
      if (!read || was != wanted) plan.settings.push_back({*slot, wanted, was});
    }
  // The comparison uses the form the instrument stores, but the plan keeps the text as the file
  // gives it; ApplyPlan converts it again when it checks the read-back.
  if (plan.entry.text &&
      (!plan.held.text || service::UserTextAsWritten(*plan.entry.text) != *plan.held.text))
    plan.text = *plan.entry.text;
  plan.moveRate = plan.now.baud != plan.target.baud;
  plan.moveAddress = plan.now.address != plan.target.address;
}

// The places a move passes through: half way (the old address at the new rate), then the target.
std::vector<Place> PassedPlaces(const InstrumentPlan& plan) {
  std::vector<Place> places;
  // Going from address 5 at 9600 to address 6 at 19200 passes 5 at 19200 and ends at 6 at 19200.
  // ApplyPlan must change the rate before the address, or the place checked here is not the one
  // the instrument passes. A single change has no half-way place, and no change gives an empty
  // list.
  if (plan.moveRate && plan.moveAddress) places.push_back({plan.now.address, plan.target.baud});
  if (plan.moveRate || plan.moveAddress) places.push_back(plan.target);
  return places;
}

// Orders the moves so that none collides, or says why they cannot be. `order` gets the indexes
// of `plans` in the order they are to be applied. A place the plan has read already
// (`readBefore`) is not asked again. False when the port failed on the way.
bool OrderMoves(const std::vector<InstrumentPlan>& plans, LinePort& port,
                const PlanOptions& options,
                const std::function<const HeldRead*(const Place&)>& readBefore,
                std::vector<std::size_t>& order, std::vector<std::string>& refusals) {
  const std::size_t count = plans.size();
  // Say one entry moves from address 1 to 2 and another from 2 to 3, at one rate. The first one's
  // target is where the second is now, so the second goes into the first one's set and is applied
  // first, even if the file lists it later.
  std::vector<std::set<std::size_t>> after(count);  // after[i]: what must be applied before i
  for (std::size_t i = 0; i < count; ++i) {
    const std::vector<Place> passed = PassedPlaces(plans[i]);
    for (std::size_t k = 0; k < passed.size(); ++k) {
      const Place& place = passed[k];
      // Only a place before the last is passed through; the last is where the instrument stays.
      const bool halfWay = k + 1 < passed.size();
      bool known = false;
      for (std::size_t j = 0; j < count; ++j) {
        if (j == i) continue;
        if (plans[j].now == place) {
          known = true;
          // An occupant that is not going to move can never make room, so this is refused even
          // with `force`.
          if (!plans[j].moveRate && !plans[j].moveAddress)
            refusals.push_back(
                SayText("address %1: the move to %2 finds the instrument of "
                        "address %3 there",
                        {std::to_string(plans[i].entry.address), PlaceText(place),
                         std::to_string(plans[j].entry.address)}));
          else
            after[i].insert(j);  // j leaves the place first
        }
        // If j arrived first, i would share an address and rate with it between its two moves, and
        // both would answer there.
        if (plans[j].target == place && halfWay) after[j].insert(i);  // i passes before j comes
      }
      // A place held by a planned instrument is settled by the ordering above. For others `force`
      // skips the question of who answers there, but it does not skip the ordering.
      if (known || options.force) continue;
      std::optional<service::Identity> other;
      if (const HeldRead* read = readBefore(place)) {
        // A read that ended Silent leaves `other` empty, which means the place is free.
        if (read->end == ReadEnd::Done) other = read->held.identity;
      } else {
        Link* link = LinkAt(port, place.baud);
        if (link == nullptr) return false;
        other = service::SurveyAddress(*link, place.address, options.replyWaitMs);
        if (Lost(*link)) return false;
      }
      if (other)
        refusals.push_back(SayText(
            "address %1: %2 answers already (kind %3)",
            {std::to_string(plans[i].entry.address), PlaceText(place), KindLetter(other->kind)}));
    }
  }
  // Kahn's order, the file's order where nothing decides.
  std::vector<bool> placed(count, false);
  // A round places the first plan whose predecessors are all placed, then starts again from the
  // front. That keeps the file's order wherever the moves leave a choice.
  for (std::size_t round = 0; round < count; ++round) {
    std::optional<std::size_t> next;
    for (std::size_t i = 0; i < count && !next; ++i) {
      if (placed[i]) continue;
      const bool ready =
          std::all_of(after[i].begin(), after[i].end(), [&](std::size_t j) { return placed[j]; });
      if (ready) next = i;
    }
    // No plan is ready although some remain, so they wait in a circle, as when addresses 1 and 2
    // are to be swapped. This is a refusal and not a port failure, hence true; `order` then holds
    // only the plans placed so far.
    if (!next) {
      std::string circle;
      for (std::size_t i = 0; i < count; ++i)
        if (!placed[i])
          circle += (circle.empty() ? "" : ", ") + std::to_string(plans[i].entry.address);
      refusals.push_back(
          SayText("the moves of addresses %1 wait for each other: move one of "
                  "them to a free address first",
                  {circle}));
      return true;
    }
    placed[*next] = true;
    order.push_back(*next);
  }
  return true;
}

}  // namespace

Plan MakePlan(const lines::LineConfig& line, LinePort& port, const PlanOptions& options,
              service::OperationControl& control) {
  Plan result;
  // Each entry's places, in the order it is looked for there: where it answers now, half way,
  // where the file wants it.
  struct Wanted {
    const lines::InstrumentConfig* entry;
    Place target;
    std::vector<Place> places;
    std::optional<Place> at;  // where its instrument was found
  };
  std::vector<Wanted> wanted;
  for (const lines::InstrumentConfig& entry : line.instruments) {
    if (!options.only.empty() &&
        std::find(options.only.begin(), options.only.end(), entry.address) == options.only.end())
      continue;
    const Place target{entry.address, entry.baud.value_or(line.baud)};
    const Place source{entry.from.value_or(entry.address), line.baud};
    // Where it answers now comes first: an instrument at the target while the source answers
    // too is another one (a move onto it collides), unless another entry's move explains it.
    std::vector<Place> places{source};
    for (const Place& place : {Place{source.address, target.baud}, target})
      if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
    wanted.push_back({&entry, target, places, std::nullopt});
  }
  // What answers at each place, each place read once.
  std::vector<std::pair<Place, HeldRead>> reads;
  const auto readAt = [&](const Place& place) -> const HeldRead* {
    for (const auto& [at, read] : reads)
      if (at == place) return &read;
    return nullptr;
  };
  for (const Wanted& entry : wanted)
    for (const Place& place : entry.places) {
      // Entries can share places, as in a chain of moves. Asking once saves a full read and gives
      // both entries the same answer to reason from.
      if (readAt(place) != nullptr) continue;
      if (control.StopRequested()) {
        result.stopped = true;
        return result;
      }
      Link* link = LinkAt(port, place.baud);
      if (link == nullptr) {
        result.portLost = true;
        return result;
      }
      HeldRead read = ReadHeld(*link, place.address, place.baud);
      if (read.end == ReadEnd::PortLost) {
        result.portLost = true;
        return result;
      }
      // Adding to the vector can move its elements, so pointers from readAt must not be kept
      // across this. After this loop nothing is added, and later code can hold on to them.
      reads.emplace_back(place, std::move(read));
    }
  // Which instrument is whose: a place where one answers that only one entry may mean is that
  // entry's; a place two entries may mean (one's target, the other's present place in a chain of
  // moves) goes to the one that has nowhere else, round after round.
  std::vector<Place> taken;
  const auto freePlaces = [&](const Wanted& entry) {
    std::vector<Place> free;
    for (const Place& place : entry.places) {
      const HeldRead* read = readAt(place);
      // An instrument of another kind than the entry says is not its own.
      if (read != nullptr && read->end == ReadEnd::Done &&
          (!entry.entry->kind || *entry.entry->kind == read->held.identity.kind) &&
          std::find(taken.begin(), taken.end(), place) == taken.end())
        free.push_back(place);
    }
    return free;
  };
  // Take entries A (1 to 2) and B (2 to 3) when both moves are already done, so instruments answer
  // at 2 and 3. In the first round A has only 2, which B may also mean, so A waits, while B gets
  // 3, which no one else claims. In the second round B no longer competes and A gets 2. A round
  // with progress settles at least one entry, so as many rounds as entries are enough.
  for (std::size_t round = 0; round < wanted.size(); ++round) {
    bool progress = false;
    for (Wanted& entry : wanted) {
      if (entry.at) continue;
      for (const Place& place : freePlaces(entry)) {
        const bool shared = std::any_of(wanted.begin(), wanted.end(), [&](const Wanted& other) {
          // Entries that already have their instrument no longer compete. Without this, A in the
          // example above would wait for ever.
          if (&other == &entry || other.at) return false;
          const auto free = freePlaces(other);
          return std::find(free.begin(), free.end(), place) != free.end();
        });
        if (shared) continue;
        entry.at = place;
        taken.push_back(place);
        progress = true;
        break;
      }
    }
    if (!progress) break;
  }
  std::vector<InstrumentPlan> plans;
  for (const Wanted& entry : wanted) {
    const std::string who = SayText("address %1", {std::to_string(entry.entry->address)});
    if (!entry.at) {
      // An instrument still free here was left over because another unsettled entry can claim it
      // too. Guessing could write one instrument's settings into another, so the entry is refused
      // and gets no plan.
      const auto free = freePlaces(entry);
      if (!free.empty()) {
        result.refusals.push_back(who + ": " +
                                  SayText("the instrument at %1 is claimed by another entry too",
                                          {PlaceText(free.front())}));
        continue;
      }
      // One of another kind where it should be: named as such.
      std::optional<std::string> otherKind;
      std::string where;
      for (const Place& place : entry.places) {
        where += (where.empty() ? "" : ", ") + PlaceText(place);
        // Each place of each entry was read before this point, or the function has returned, so
        // the pointer is not null.
        const HeldRead* read = readAt(place);
        if (!otherKind && entry.entry->kind && read->end == ReadEnd::Done &&
            std::find(taken.begin(), taken.end(), place) == taken.end())
          otherKind = SayText("the file says kind %1, the instrument at %2 is of kind %3",
                              {KindLetter(*entry.entry->kind), PlaceText(place),
                               KindLetter(read->held.identity.kind)});
      }
      if (otherKind) {
        result.refusals.push_back(who + ": " + *otherKind);
        continue;
      }
      result.refusals.push_back(who + ": " + SayText("no instrument answers (%1)", {where}));
      continue;
    }
    const HeldRead& found = *readAt(*entry.at);
    InstrumentPlan plan;
    plan.entry = *entry.entry;
    plan.now = *entry.at;
    plan.target = entry.target;
    plan.held = found.held;
    plan.fields = CompareEntry(plan.entry, found);
    // PlanFields must come before CheckInstrument, which judges the planned settings and the two
    // move flags.
    PlanFields(plan);
    CheckInstrument(plan, found, options.force, result.refusals);
    plans.push_back(std::move(plan));
  }
  std::vector<std::size_t> order;
  if (!OrderMoves(plans, port, options, readAt, order, result.refusals)) {
    result.portLost = true;
    return result;
  }
  // The indexes are distinct, so no plan is moved from twice. Plans caught in a circle are not in
  // `order` and do not appear among the instruments.
  for (const std::size_t i : order) result.instruments.push_back(std::move(plans[i]));
  return result;
}

namespace {

std::vector<ReportRow> InstrumentRows(const InstrumentPlan& plan) {
  std::vector<ReportRow> rows;
  const auto add = [&](std::string field, std::string was, std::string wanted, bool written) {
    rows.push_back({plan.entry.address,
                    std::move(field),
                    std::move(was),
                    std::move(wanted),
                    written ? Outcome::NotDone : Outcome::Unchanged,
                    {}});
  };
  for (const FieldRow& field : plan.fields) {
    // The identity is something to check, not to write, so it gets no row in the report.
    if (field.field == "kind" || field.field == "model" || field.field == "firmware") continue;
    bool written = false;
    if (field.field == "text") written = plan.text.has_value();
    for (const SettingWrite& write : plan.settings)
      written = written || write.slot.name == field.field;
    add(field.field, field.onLine, field.inFile, written);
  }
  // These two rows are there even when nothing moves. The row count thus depends only on the
  // plan's contents, which lets ApplyPlan count again to find an instrument's rows.
  add("baud", std::to_string(plan.now.baud), std::to_string(plan.target.baud), plan.moveRate);
  add("address", std::to_string(plan.now.address), std::to_string(plan.target.address),
      plan.moveAddress);
  return rows;
}

ReportRow* RowOf(std::vector<ReportRow>& rows, std::size_t first, const std::string& field) {
  // Field names repeat from one instrument to the next, so the search must begin at the
  // instrument's own first row. The pointer stays good in ApplyPlan because the report's rows are
  // not added to or removed there.
  for (std::size_t i = first; i < rows.size(); ++i)
    if (rows[i].field == field) return &rows[i];
  return nullptr;
}

}  // namespace

std::vector<ReportRow> PlanRows(const Plan& plan) {
  std::vector<ReportRow> rows;
  for (const InstrumentPlan& instrument : plan.instruments) {
    const auto own = InstrumentRows(instrument);
    rows.insert(rows.end(), own.begin(), own.end());
  }
  return rows;
}

ApplyReport ApplyPlan(const Plan& plan, LinePort& port, service::OperationControl& control) {
  ApplyReport report;
  // The rows start as NotDone where a write is planned and Unchanged elsewhere. When the
  // application stops early, whatever it did not reach already says so.
  report.rows = PlanRows(plan);
  std::size_t first = 0;
  // Ends the application: `reason` says why.
  const auto stop = [&](StopReason reason) {
    report.stop = reason;
    report.allHeld = false;
    return report;
  };
  for (const InstrumentPlan& instrument : plan.instruments) {
    const std::size_t rowsOf = first;
    // The offset moves on before the skip below; otherwise an unchanged instrument would make the
    // next one report into its rows.
    first += InstrumentRows(instrument).size();
    if (!instrument.Changes()) continue;
    if (control.StopRequested()) return stop(StopReason::Interrupted);
    // The instrument before may have left the port at another rate, so the link is requested anew
    // at this one's present rate.
    Link* link = LinkAt(port, instrument.now.baud);
    if (link == nullptr) return stop(StopReason::PortLost);
    PlaceSettings place(port, instrument.now);
    const std::uint8_t kind = instrument.held.identity.kind;
    // After each exchange: the port, the caller.
    const auto check = [&]() -> StopReason {
      if (Lost(*link)) return StopReason::PortLost;
      if (control.StopRequested()) return StopReason::Interrupted;
      return StopReason::None;
    };
    const auto fail = [&](ReportRow* row, const std::string& reason) {
      row->outcome = Outcome::Failed;
      row->reason = reason;
    };

    for (const SettingWrite& write : instrument.settings) {
      service::SettingsChange change;
      // The field's numeric value picks the member, so this array has to stay in the order of
      // SettingField's enumerators. A swapped pair would send an upper setpoint as a lower one.
      // One value goes out per call, so that its read-back belongs to one row.
      std::optional<double>* member[] = {&change.max, &change.min, &change.kt, &change.kn};
      *member[static_cast<int>(write.slot.field)] = write.value;
      service::WriteSettings(*link, place, kind, change);
      ReportRow* row = RowOf(report.rows, rowsOf, write.slot.name);
      // The write has been sent but not confirmed, so the row becomes Failed and not NotDone.
      if (const StopReason why = check(); why != StopReason::None) {
        fail(row, SayText("not read back"));
        return stop(why);
      }
      if (!Ask(*link, place.Address(), write.slot.readCommand)) {
        fail(row, SayText("silent"));
        return stop(Lost(*link) ? StopReason::PortLost : StopReason::Silent);
      }
      const double read = DecodeValue(link->ReplyFrame);
      // A different value fails this row only and the next field is still tried, since the
      // instrument does answer. Silence ends the whole application.
      if (read == write.value)
        row->outcome = Outcome::Written;
      else
        fail(row, SayText("reads %1", {NumberText(read)}));
    }
    if (instrument.text) {
      service::WriteUserText(*link, place.Address(), *instrument.text);
      ReportRow* row = RowOf(report.rows, rowsOf, "text");
      std::string oem;
      // The text comes back one character per exchange and is compared only when complete. Asking
      // `check` before each one lets a stop request take effect without waiting for all 32.
      for (int position = 0; position < kUserTextLength; ++position) {
        if (const StopReason why = check(); why != StopReason::None) {
          fail(row, SayText("not read back"));
          return stop(why);
        }
        const std::uint8_t command = PrepareUserTextRequest(link->RequestFrame, position);
        if (!Ask(*link, place.Address(), command)) {
          fail(row, SayText("silent"));
          return stop(Lost(*link) ? StopReason::PortLost : StopReason::Silent);
        }
        oem += UserTextCharacter(link->ReplyFrame);
      }
      const std::string read = UserTextOf(oem);
      if (read == service::UserTextAsWritten(*instrument.text))
        row->outcome = Outcome::Written;
      else
        fail(row, SayText("reads \"%1\"", {UserTextWithoutPadding(read)}));
    }
    // The moves: the rate at the old address, then the address at the new rate, each confirmed
    // by the identification at the place it leads to.
    struct Move {
      bool due;
      const char* field;
    };
    // The rate goes first, which is the path PassedPlaces describes and OrderMoves has cleared.
    // Settings and text were written before this, while the instrument was still at the place
    // where it was read.
    for (const Move& move :
         {Move{instrument.moveRate, "baud"}, Move{instrument.moveAddress, "address"}}) {
      if (!move.due) continue;
      if (const StopReason why = check(); why != StopReason::None) return stop(why);
      service::SettingsChange change;
      // The conversion to std::string makes this compare characters; two plain pointers would
      // compare addresses.
      if (std::string(move.field) == "baud")
        change.baudIndex = BaudIndexOf(instrument.target.baud);
      else
        change.newAddress = instrument.target.address;
      ReportRow* row = RowOf(report.rows, rowsOf, move.field);
      try {
        service::WriteSettings(*link, place, kind, change);
      } catch (const std::exception&) {
        fail(row, SayText("the port could not be opened again"));
        return stop(StopReason::PortLost);
      }
      // The write has updated `place`, so from here the link, the question and any message use the
      // new address and rate. Asking at the old place would find silence after a successful move.
      link = LinkAt(port, place.Now().baud);
      if (link == nullptr) {
        fail(row, SayText("the port could not be opened again"));
        return stop(StopReason::PortLost);
      }
      // Clears what an earlier request may have left in this byte, as ReadHeld does before it
      // identifies.
      link->RequestFrame[kReqD0] = 0;
      if (Ask(*link, place.Address(), kCmdReadInfo) &&
          service::IdentityOf(link->ReplyFrame).kind == kind) {
        row->outcome = Outcome::Written;
        continue;
      }
      // An answer from a different kind also ends up here, because it does not confirm that this
      // instrument arrived. Going on could move the next one onto a place that is not free.
      fail(row, SayText("silent at %1", {PlaceText(place.Now())}));
      return stop(Lost(*link) ? StopReason::PortLost : StopReason::Silent);
    }
  }
  // Failed read-backs did not stop the loop above, so they have to be found here before the plan
  // counts as held.
  for (const ReportRow& row : report.rows)
    report.allHeld =
        report.allHeld && (row.outcome == Outcome::Unchanged || row.outcome == Outcome::Written);
  return report;
}

double ApplyFloorMs(const Plan& plan) {
  double ms = 0;
  // A character is counted as 10 bits, so at 9600 baud an exchange takes 18 * 10 * 1000 / 9600 =
  // 18.75 ms. Waiting for the instrument to answer is not included, which makes the sum a lower
  // bound.
  const auto exchange = [](int baud) { return 18 * 10 * 1000.0 / baud; };  // 8 + 10 characters
  for (const InstrumentPlan& instrument : plan.instruments) {
    // The move flags count as 0 or 1. A text counts one write per character, however short it is.
    const int writes = static_cast<int>(instrument.settings.size()) +
                       (instrument.text ? kUserTextLength : 0) + instrument.moveRate +
                       instrument.moveAddress;
    ms += writes * static_cast<double>(kWritePause.count());
    // The writes' own line time, and the read-backs'.
    const int readBacks =
        static_cast<int>(instrument.settings.size()) + (instrument.text ? kUserTextLength : 0);
    // At 9600 baud a text costs 32 * 8.33, about 267 ms, to send and 32 * 18.75 = 600 ms to read
    // back, besides its 32 pauses.
    ms += writes * 8 * 10 * 1000.0 / instrument.now.baud;
    ms += readBacks * exchange(instrument.now.baud);
    // Moves are confirmed by an identification instead of a read-back, and this is counted at the
    // target's rate.
    if (instrument.moveRate || instrument.moveAddress)
      ms += (instrument.moveRate + instrument.moveAddress) * exchange(instrument.target.baud);
  }
  return ms;
}

}  // namespace k5861::plant
