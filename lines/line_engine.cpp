#include "lines/line_engine.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "link/baud.h"
#include "link/commands.h"
#include "link/exchange.h"
#include "link/kinds.h"
#include "link/precise_timing.h"
#include "link/user_text_frames.h"
#include "polling/monitoring_cycle.h"
#include "polling/poll_steps.h"
#include "readings/cycle_record.h"
#include "service/identify.h"
#include "service/survey.h"
#include "traffic/counters.h"

namespace k5861::lines {
namespace {

// The model of a kind: "TW5861".
std::string ModelOf(std::uint8_t kind) {
  const KindInfo* info = FindKind(kind);
  return info == nullptr ? std::string() : std::string(info->model);
}

// Forgets what an instrument said: no readings, no status, no text; the identity stays.
void ClearReadings(InstrumentState& state) {
  for (Reading& reading : state.readings) reading.value.reset();
  state.status.reset();
  state.userText.reset();
}

}  // namespace

// One instrument of a line: the poll's own state, as `k5861-cli poll` keeps it, and what the
// line has learnt of it.
struct Slot : PollView {
  Slot(std::uint8_t address, const CyclePlan& plan)
      : address(address),
        collector([this](const CycleRecord& record) {
          if (onCycle) onCycle(*this, record);
        }),
        cycle(plan) {
    collector.KeepBetweenCycles(!plan.designed);
  }

  void ShowField(Field, const std::string&) override {}
  std::uint8_t Address() const override { return address; }
  std::string DecimalSeparator() const override { return "."; }
  void ItemRead(const PollItem& item, std::optional<double> value) override {
    collector.ItemRead(item, value);
    if (onItem) onItem(*this, item, value);
  }
  void UserTextRead(const std::string& text, int failedCharacters) override {
    collector.UserTextRead(text, failedCharacters);
  }
  void StatusRead(std::uint16_t status) override {
    collector.StatusRead(status);
    if (onStatus) onStatus(*this, status);
  }

  std::uint8_t address;
  std::size_t position = 0;  // in LineState::instruments
  PollState poll;
  CycleCollector collector;
  MonitoringCycle cycle;
  // Set by the worker that drives the slot (a reload hands the slot to another).
  std::function<void(Slot&, const CycleRecord&)> onCycle;
  std::function<void(Slot&, const PollItem&, std::optional<double>)> onItem;
  std::function<void(Slot&, std::uint16_t)> onStatus;

  std::uint8_t kind = 0;  // of the last identification taken
  std::uint8_t version = 0;
  bool identified = false;    // since the port was opened, and not given up since
  bool answeredOnce = false;  // has ever answered an identification
  bool neverLogged = false;   // "has never answered" was said
  bool downLogged = false;    // its fall silent was said (until it answers again)
  // Its identification replies repeat the request's address and command: so must every reply.
  bool echoes = false;
  int backoff = 0;      // rounds waited before the last try while given up; 0 while it answers
  int skip = 0;         // rounds still to wait before the next identification
  int silentReads = 0;  // reads in a row that brought not one byte
  bool cycleDone = false;
  bool goodInCycle = false;
  int badChecksumsInCycle = 0;
  SteadyClock::time_point cycleStart;
  std::uint64_t straysToLog = 0;
  int strayFrom = -1;
  std::optional<SteadyClock::time_point> strayLoggedAt;
};

// What a line hands over to its successor in a reload: the open port and what it learnt.
struct LineEngine::Carried {
  std::unique_ptr<Link> link;
  std::optional<PortDetails> details;
  std::vector<std::unique_ptr<Slot>> slots;
  TrafficCounters counters;
  bool scanned = false;
  SteadyClock::time_point recheckAt;
  int recheckCursor = 0;
};

// One line: its link, its instruments' poll states, and the thread that drives them.
class LineEngine::Worker {
 public:
  Worker(LineEngine& engine, std::size_t index, std::unique_ptr<Carried> carried)
      : engine_(engine), index_(index), config_(engine.configs_[index]) {
    if (carried && carried->link) {
      link_ = std::move(carried->link);
      details_ = carried->details;
      counters_ = carried->counters;
      scanned_ = carried->scanned;
      recheckAt_ = carried->recheckAt;
      recheckCursor_ = carried->recheckCursor;
    } else {
      link_ = std::make_unique<Link>();
    }
    LinkHooks& hooks = link_->Hooks();
    hooks.portName = [this] { return openPath_; };
    hooks.baudRate = [this] { return config_.baud; };
    hooks.sleepMs = [this](int ms) { engine_.WaitFor(std::chrono::milliseconds(ms)); };
    hooks.traffic = [this](const TrafficEvent& event) { Traffic(event); };
    hooks.openPort = engine.options_.openPort;
    openPath_ = config_.port;
    if (!config_.allAddresses) scanned_ = true;
    // The configured instruments in order, each with what the old line knew of it.
    std::vector<std::unique_ptr<Slot>> old =
        carried ? std::move(carried->slots) : std::vector<std::unique_ptr<Slot>>{};
    auto take = [&](std::uint8_t address) {
      for (auto& slot : old)
        if (slot && slot->address == address) {
          std::unique_ptr<Slot> kept = std::move(slot);
          kept->cycle = MonitoringCycle(config_.cycle);
          kept->cycle.Identified();
          kept->collector.KeepBetweenCycles(!config_.cycle.designed);
          kept->poll.Reset();
          kept->collector.Start(kept->address, kept->kind);
          return kept;
        }
      return std::make_unique<Slot>(address, config_.cycle);
    };
    if (config_.allAddresses) {
      for (auto& slot : old)
        if (slot && slot->address >= config_.scanFirst && slot->address <= config_.scanLast)
          slots_.push_back(take(slot->address));
    } else {
      for (const InstrumentConfig& instrument : config_.instruments)
        slots_.push_back(take(instrument.address));
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) Adopt(*slots_[i], i);
  }

  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  // After Join: what a successor on the same port and rate takes over.
  std::unique_ptr<Carried> Hand() {
    auto carried = std::make_unique<Carried>();
    carried->link = std::move(link_);
    carried->details = details_;
    carried->slots = std::move(slots_);
    carried->counters = counters_;
    carried->scanned = scanned_ && config_.allAddresses;
    carried->recheckAt = recheckAt_;
    carried->recheckCursor = recheckCursor_;
    return carried;
  }

  const LineConfig& Config() const { return config_; }

 private:
  // Makes `slot` this line's instrument at `position`.
  void Adopt(Slot& slot, std::size_t position) {
    slot.position = position;
    slot.onCycle = [this](Slot& s, const CycleRecord& record) { CycleDone(s, record); };
    slot.onItem = [this](Slot& s, const PollItem& item, std::optional<double> value) {
      ItemRead(s, item, value);
    };
    slot.onStatus = [this](Slot& s, std::uint16_t status) {
      Change(s, [status](InstrumentState& state) { state.status = status; });
    };
  }

  void Run() {
    while (!engine_.Stopping()) {
      if (!link_->PortOpen() && !Open()) {
        engine_.WaitFor(engine_.options_.reopenInterval);
        continue;
      }
      if (!scanned_) {
        scanned_ = Scan();
        continue;
      }
      bool exchanged = false;
      for (std::size_t i = 0; i < slots_.size() && link_->PortOpen() && !engine_.Stopping(); ++i)
        exchanged = Turn(*slots_[i]) || exchanged;
      if (config_.allAddresses && link_->PortOpen() && !engine_.Stopping())
        exchanged = Recheck() || exchanged;
      // A round in which every instrument waits out its back-off sends nothing: it lasts what
      // one unanswered identification would, so that the rounds count time on every line.
      if (!exchanged && !engine_.Stopping())
        engine_.WaitFor(std::chrono::milliseconds(service::DesignedSilentAddressMs(config_.baud)));
    }
    // The port stays open for a reload's successor; the last owner's end closes it.
  }

  // The path to open: the configured one, or where the lost adapter is now.
  std::string FindDevice() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!details_ || fs::exists(config_.port, ec)) return config_.port;
    if (!details_->stablePath.empty() && fs::exists(details_->stablePath, ec)) {
      const fs::path now = fs::canonical(details_->stablePath, ec);
      if (!ec) return now.string();
    }
    if (!details_->serialNumber.empty())
      for (const std::string& path : ListSerialPorts())
        if (DescribePort(path).serialNumber == details_->serialNumber) return path;
    return config_.port;  // not there: the open says why
  }

  LineEvent Event(LineEventKind kind) const {
    LineEvent event;
    event.kind = kind;
    event.line = config_.DisplayName();
    event.port = config_.port;
    event.baud = config_.baud;
    return event;
  }
  LineEvent Event(LineEventKind kind, const Slot& slot) const {
    LineEvent event = Event(kind);
    event.address = slot.address;
    for (const InstrumentConfig& instrument : config_.instruments)
      if (instrument.address == slot.address) event.instrument = instrument.name;
    return event;
  }
  void Tell(const LineEvent& event) const {
    if (engine_.options_.events) engine_.options_.events(event);
  }

  bool Open() {
    openPath_ = FindDevice();
    try {
      link_->OpenPort();
    } catch (const OperatorError&) {
      const SerialError& error = link_->LastError();
      const bool held = error.kind == SerialErrorKind::Busy;
      const PortStatus status = held ? PortStatus::Held : PortStatus::Unavailable;
      std::string reason = held && !error.holder.empty() ? error.holder : SerialErrorReason(error);
      if (reason.empty()) reason = SayText("cannot be opened");
      // Said once for each new reason, not at every try.
      if (status != lastStatus_ || reason != lastReason_) {
        LineEvent event = Event(held ? LineEventKind::PortHeld : LineEventKind::PortUnavailable);
        event.reason = reason;
        Tell(event);
      }
      lastStatus_ = status;
      lastReason_ = reason;
      engine_.Update(index_, [&](LineState& line) {
        line.portOpen = false;
        line.portStatus = status;
        line.portError = reason;
      });
      return false;
    }
    if (!details_) details_ = DescribePort(openPath_);
    for (auto& slot : slots_) slot->identified = false;
    lastStatus_ = PortStatus::Open;
    lastReason_.clear();
    Tell(Event(LineEventKind::PortOpened));
    engine_.Update(index_, [](LineState& line) {
      line.portOpen = true;
      line.portStatus = PortStatus::Open;
      line.portError.clear();
      ++line.portOpens;
    });
    next_ = SteadyClock::now();
    return true;
  }

  // After every step: a hung-up port is closed and every instrument is down until it is back.
  bool CheckPortLost() {
    if (!link_->PortLost()) return false;
    // A request that met the hang-up still has its reply to lose: read it, so that the loss is
    // counted where every lost port is (the failed read).
    if (current_ != nullptr && current_->poll.AwaitingReply) link_->ReadReply();
    const std::string reason = SerialErrorReason(link_->LastError());
    link_->ClosePort();
    LineEvent event = Event(LineEventKind::PortLost);
    event.reason = reason;
    Tell(event);
    lastStatus_ = PortStatus::Lost;
    lastReason_ = reason;
    engine_.Update(index_, [&](LineState& line) {
      line.portOpen = false;
      line.portStatus = PortStatus::Lost;
      line.portError = reason;
      for (InstrumentState& instrument : line.instruments) {
        instrument.up = false;
        ClearReadings(instrument);
      }
    });
    return true;
  }

  // The tick of a paced poll: one interval after the end of the last step.
  bool Pace() {
    if (config_.fast) return !engine_.Stopping();
    return engine_.WaitUntil(next_);
  }
  // The tick of a paced poll's read: no sooner than the request and the whole reply could have
  // passed the line (18 characters after the request was written), so that the read takes the
  // reply in one or two calls instead of waking for every character. It ends when the reply's
  // last byte is in, as a read begun at the tick would, so the next tick comes when it would.
  bool PaceRead() {
    if (config_.fast) return !engine_.Stopping();
    const auto whole = sentAt_ + std::chrono::microseconds(180'000'000LL / config_.baud);
    return engine_.WaitUntil(std::max(next_, whole));
  }
  void Stepped() {
    next_ = SteadyClock::now() + std::chrono::milliseconds(PollIntervalMs(config_.baud));
  }

  // The checks of a long-running poll for the exchanges with `slot` (none for a scan).
  void Checks(const Slot* slot) {
    link_->SetReplyChecks(
        {.settle = true, .requireEcho = slot != nullptr && slot->echoes, .refuseOthers = true});
  }

  // One identification exchange with `address`; the identity when it answered. A reply that
  // repeats the address and the command teaches that `slot` repeats them.
  std::optional<service::Identity> Identify(std::uint8_t address, Slot* slot) {
    if (!Pace()) return std::nullopt;
    Checks(slot);
    bool answered = service::Identify(*link_, address);
    Stepped();
    // Another instrument's reply took the place of the answer; the line has settled since, so
    // one more question is not spoilt by it.
    if (!answered && link_->LastReplyFailure() == ReplyFailure::Stray && Pace()) {
      answered = service::Identify(*link_, address);
      Stepped();
    }
    if (!answered) return std::nullopt;
    if (slot != nullptr && RepeatsRequest(link_->RequestFrame, link_->ReplyFrame))
      slot->echoes = true;
    return service::IdentityOf(link_->ReplyFrame);
  }

  // The identification of an instrument that needs one. An answer that names another kind or
  // version than the instrument had counts only when a second identification says the same.
  std::optional<service::Identity> IdentifyConfirmed(Slot& slot) {
    auto identity = Identify(slot.address, &slot);
    if (!identity || slot.kind == 0) return identity;
    if (identity->kind == slot.kind && identity->version == slot.version) return identity;
    if (CheckPortLost() || engine_.Stopping()) return std::nullopt;
    const auto again = Identify(slot.address, &slot);
    if (!again || again->kind != identity->kind || again->version != identity->version)
      return std::nullopt;  // not confirmed: nothing changes, asked again later
    LineEvent event = Event(LineEventKind::KindChanged, slot);
    event.kindLetter = identity->kind;
    event.model = ModelOf(identity->kind);
    event.version = identity->version;
    event.previousKind = slot.kind;
    event.previousModel = ModelOf(slot.kind);
    event.previousVersion = slot.version;
    Tell(event);
    return identity;
  }

  void TakeIdentity(Slot& slot, const service::Identity& identity) {
    const bool kindChanged = slot.kind != identity.kind;
    slot.kind = identity.kind;
    slot.version = identity.version;
    slot.identified = IsKnownKind(identity.kind);
    slot.answeredOnce = true;
    slot.silentReads = 0;
    slot.backoff = 0;
    slot.skip = 0;
    slot.downLogged = false;
    slot.poll.Reset();
    slot.collector.Start(slot.address, slot.kind);
    slot.cycle.Identified();
    LineEvent event = Event(LineEventKind::Answers, slot);
    event.kindLetter = identity.kind;
    event.model = ModelOf(identity.kind);
    event.version = identity.version;
    Tell(event);
    const auto now = SteadyClock::now();
    Change(slot, [&](InstrumentState& state) {
      // Readings of another kind are never shown under this one.
      if (kindChanged || state.kind != identity.kind) state.readings = KindReadings(identity.kind);
      state.kind = identity.kind;
      state.version = identity.version;
      state.model = ModelOf(identity.kind);
      state.up = true;
      state.lastGoodReply = now;
    });
  }

  // The instrument's turn: its identification when it needs one (unless it waits out its
  // back-off), then one cycle. True when it went on the line.
  bool Turn(Slot& slot) {
    current_ = &slot;
    const bool exchanged = TurnOf(slot);
    current_ = nullptr;
    LogStrays(slot);
    return exchanged;
  }

  bool TurnOf(Slot& slot) {
    if (!slot.identified) {
      if (slot.skip > 0) {
        --slot.skip;
        return false;
      }
      const auto identity = IdentifyConfirmed(slot);
      if (CheckPortLost() || engine_.Stopping()) return true;
      if (!identity) {
        Down(slot);
        return true;
      }
      TakeIdentity(slot, *identity);
      if (!slot.identified) return true;  // a kind this program does not poll: it answers, no more
    }
    Checks(&slot);
    PollContext context{*link_, slot.poll, slot.kind, slot};
    slot.cycleDone = false;
    slot.goodInCycle = false;
    slot.badChecksumsInCycle = 0;
    slot.cycleStart = SteadyClock::now();
    while (!slot.cycleDone && link_->PortOpen() &&
           (slot.poll.AwaitingReply ? PaceRead() : Pace())) {
      const bool reads = slot.poll.AwaitingReply;
      RunPollStage(context);
      if (!reads && slot.poll.AwaitingReply) sentAt_ = SteadyClock::now();
      if (slot.cycle.AfterStep(slot.poll, SteadyClock::now())) slot.collector.Complete();
      Stepped();
      if (CheckPortLost()) break;
      if (!reads) continue;
      // Counted across cycles: a monitoring cycle may be a single read.
      slot.silentReads =
          link_->LastReplyFailure() == ReplyFailure::TimedOut ? slot.silentReads + 1 : 0;
      if (slot.silentReads >= kSilentReadsToGiveUp) {
        GiveUp(slot, LineEventKind::Silent);
        break;
      }
    }
    // A cycle that completed on bad checksums alone: the instrument is there, but says nothing.
    if (slot.cycleDone && !slot.goodInCycle && slot.badChecksumsInCycle > 0)
      GiveUp(slot, LineEventKind::BadChecksums);
    return true;
  }

  // The next identification of a given-up instrument comes after 1, 2, 4 ... rounds.
  static void BackOff(Slot& slot) {
    slot.backoff = slot.backoff == 0 ? 1 : std::min(2 * slot.backoff, kMaxBackoffRounds);
    slot.skip = slot.backoff;
  }

  // An identification went unanswered: down, and said once (never answered, or fell silent).
  void Down(Slot& slot) {
    Change(slot, [](InstrumentState& state) {
      state.up = false;
      ClearReadings(state);
    });
    if (!slot.answeredOnce && !slot.neverLogged) {
      slot.neverLogged = true;
      Tell(Event(LineEventKind::NeverAnswered, slot));
    } else if (slot.answeredOnce && !slot.downLogged) {
      slot.downLogged = true;
      Tell(Event(LineEventKind::Silent, slot));
    }
    BackOff(slot);
  }

  // A silent instrument (or one of bad checksums only): down, nothing of it shown, identified
  // afresh after its back-off.
  void GiveUp(Slot& slot, LineEventKind why) {
    slot.identified = false;
    slot.silentReads = 0;
    slot.poll.Reset();
    slot.collector.Start(slot.address, slot.kind);
    Change(slot, [](InstrumentState& state) {
      state.up = false;
      ClearReadings(state);
    });
    if (!slot.downLogged) {
      slot.downLogged = true;
      Tell(Event(why, slot));
    }
    BackOff(slot);
  }

  // The strays refused while polling `slot`, said at most every kStrayLogInterval.
  void LogStrays(Slot& slot) {
    if (slot.straysToLog == 0) return;
    const auto now = SteadyClock::now();
    if (slot.strayLoggedAt && now - *slot.strayLoggedAt < kStrayLogInterval) return;
    LineEvent event = Event(LineEventKind::StraysRefused, slot);
    event.count = slot.straysToLog;
    if (slot.strayFrom >= 0) event.from = slot.strayFrom;
    Tell(event);
    slot.straysToLog = 0;
    slot.strayLoggedAt = now;
  }

  // "all": identifies every address of the range; false when stopped or the port went first.
  bool Scan() {
    for (int address = config_.scanFirst; address <= config_.scanLast; ++address) {
      const auto identity = Identify(static_cast<std::uint8_t>(address), nullptr);
      if (CheckPortLost() || engine_.Stopping()) return false;
      if (identity) Add(static_cast<std::uint8_t>(address), *identity);
    }
    recheckAt_ = SteadyClock::now() + engine_.options_.recheckInterval;
    return true;
  }

  // "all", after a round: the next address of the range not polled, now and then (every round
  // while the line has no instrument at all). True when it went on the line.
  bool Recheck() {
    if (!slots_.empty() && SteadyClock::now() < recheckAt_) return false;
    recheckAt_ = SteadyClock::now() + engine_.options_.recheckInterval;
    const int span = config_.scanLast - config_.scanFirst + 1;
    for (int tried = 0; tried < span; ++tried) {
      const int address = config_.scanFirst + (recheckCursor_++ % span);
      bool polled = false;
      for (const auto& slot : slots_) polled = polled || slot->address == address;
      if (polled) continue;
      const auto identity = Identify(static_cast<std::uint8_t>(address), nullptr);
      if (CheckPortLost()) return true;
      if (identity) Add(static_cast<std::uint8_t>(address), *identity);
      return true;
    }
    return false;
  }

  void Add(std::uint8_t address, const service::Identity& identity) {
    slots_.push_back(std::make_unique<Slot>(address, config_.cycle));
    Slot& slot = *slots_.back();
    if (RepeatsRequest(link_->RequestFrame, link_->ReplyFrame)) slot.echoes = true;
    engine_.Update(index_, [&](LineState& line) {
      line.instruments.push_back({});
      line.instruments.back().address = address;
      Adopt(slot, line.instruments.size() - 1);
    });
    TakeIdentity(slot, identity);
  }

  // --- From the poll steps and the link, on this line's thread. ---

  void Change(Slot& slot, const std::function<void(InstrumentState&)>& change) {
    engine_.Update(index_, [&](LineState& line) { change(line.instruments[slot.position]); });
  }

  void ItemRead(Slot& slot, const PollItem& item, std::optional<double> value) {
    Change(slot, [&](InstrumentState& state) {
      for (Reading& reading : state.readings)
        if (reading.field == item.field) reading.value = value;
    });
  }

  void CycleDone(Slot& slot, const CycleRecord& record) {
    slot.cycleDone = true;
    slot.cycle.Missing(SettingMissing(record), !record.userText);
    const auto now = SteadyClock::now();
    Change(slot, [&](InstrumentState& state) {
      state.up = slot.goodInCycle;
      ++state.cycles;
      state.lastCycleDuration = now - slot.cycleStart;
      state.failedLastCycle = FailedNames(record);
      state.status = record.status;
      if (record.userText)
        state.userText = UserTextWithoutPadding(*record.userText);
      else
        state.userText.reset();
    });
  }

  void Traffic(const TrafficEvent& event) {
    Slot* slot = current_;
    const bool failed = event.kind == TrafficEvent::Kind::FailedReply;
    // The time-outs of an instrument that is down are its absence, not a lossy line.
    const bool absent =
        failed && event.failure == ReplyFailure::TimedOut && slot != nullptr && !slot->identified;
    if (!absent) counters_.Count(event);
    const bool good = event.kind == TrafficEvent::Kind::Reply;
    const bool stray = failed && event.failure == ReplyFailure::Stray;
    if (slot != nullptr) {
      if (good) slot->goodInCycle = true;
      if (failed && event.failure == ReplyFailure::BadChecksum) ++slot->badChecksumsInCycle;
      if (stray) {
        ++slot->straysToLog;
        if (event.bytes != nullptr && event.count > static_cast<int>(kRepAddress))
          slot->strayFrom = event.bytes[kRepAddress];
      }
    }
    const auto now = SteadyClock::now();
    engine_.Update(index_, [&](LineState& line) {
      line.traffic = counters_.Total();
      if (slot != nullptr) {
        InstrumentState& instrument = line.instruments[slot->position];
        if (good) instrument.lastGoodReply = now;
        if (absent) ++instrument.absentTimeouts;
        if (stray) ++instrument.strays;
      }
    });
    if (engine_.options_.trace) engine_.options_.trace(config_.DisplayName(), event);
  }

  LineEngine& engine_;
  std::size_t index_;
  const LineConfig& config_;
  std::unique_ptr<Link> link_;
  std::string openPath_;
  std::optional<PortDetails> details_;  // of the first good open: what a lost port is found by
  std::vector<std::unique_ptr<Slot>> slots_;
  Slot* current_ = nullptr;  // the instrument whose turn it is
  TrafficCounters counters_;
  bool scanned_ = false;
  SteadyClock::time_point next_;
  SteadyClock::time_point sentAt_;  // when the last request of a cycle was written
  SteadyClock::time_point recheckAt_;
  int recheckCursor_ = 0;
  PortStatus lastStatus_ = PortStatus::NotOpenedYet;  // what the log said last of the port
  std::string lastReason_;
  std::thread thread_;
};

LineState LineEngine::FreshState(const LineConfig& config) {
  LineState state;
  state.name = config.DisplayName();
  state.port = config.port;
  state.baud = config.baud;
  state.unitOffset = config.unitOffset;
  for (const InstrumentConfig& instrument : config.instruments) {
    state.instruments.push_back({});
    state.instruments.back().address = instrument.address;
    state.instruments.back().name = instrument.name;
  }
  return state;
}

LineEngine::LineEngine(std::vector<LineConfig> lines, EngineOptions options)
    : configs_(std::move(lines)), options_(std::move(options)) {
  for (const LineConfig& config : configs_) states_.push_back(FreshState(config));
}

LineEngine::~LineEngine() { Stop(); }

void LineEngine::Start() {
  std::lock_guard reload(reloadMutex_);
  {
    std::lock_guard lock(mutex_);
    if (started_ || stopping_) return;
    started_ = true;
  }
  // Every wait of a line (the poll's ticks, the exchange's waits, the time-outs) ends as close
  // to its deadline as the system allows.
  RequestPreciseWakeups();
  StartWorkers({});
}

void LineEngine::StartWorkers(std::vector<std::unique_ptr<Carried>> carried) {
  carried.resize(configs_.size());
  for (std::size_t i = 0; i < configs_.size(); ++i)
    workers_.push_back(std::make_unique<Worker>(*this, i, std::move(carried[i])));
  for (auto& worker : workers_) worker->Start();
}

void LineEngine::Stop() {
  std::lock_guard reload(reloadMutex_);
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker->Join();
  workers_.clear();  // the ports close with their links
}

void LineEngine::Reload(std::vector<LineConfig> lines) {
  std::lock_guard reload(reloadMutex_);
  bool running = false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    running = started_;
    pausing_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker->Join();

  // The old lines' states and what their workers hold, by port and rate.
  std::vector<LineState> oldStates;
  {
    std::lock_guard lock(mutex_);
    oldStates = states_;
  }
  std::vector<std::unique_ptr<Carried>> carried(lines.size());
  std::vector<LineState> states;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LineState state = FreshState(lines[i]);
    for (std::size_t k = 0; k < configs_.size(); ++k) {
      if (configs_[k].port != lines[i].port || configs_[k].baud != lines[i].baud) continue;
      const LineState& old = oldStates[k];
      state.portOpen = old.portOpen;
      state.portStatus = old.portStatus;
      state.portError = old.portError;
      state.portOpens = old.portOpens;
      state.traffic = old.traffic;
      if (lines[i].allAddresses) state.instruments.clear();
      // The instruments it keeps, with all that is known of them; their names are the new ones.
      for (const InstrumentState& instrument : old.instruments) {
        const auto kept =
            std::find_if(state.instruments.begin(), state.instruments.end(),
                         [&](const InstrumentState& s) { return s.address == instrument.address; });
        if (kept != state.instruments.end()) {
          const std::string name = kept->name;
          *kept = instrument;
          kept->name = name;
        } else if (lines[i].allAddresses && instrument.address >= lines[i].scanFirst &&
                   instrument.address <= lines[i].scanLast) {
          state.instruments.push_back(instrument);
        }
      }
      if (k < workers_.size()) carried[i] = workers_[k]->Hand();
      break;
    }
    states.push_back(std::move(state));
  }
  workers_.clear();  // the ports no new line took over close here
  {
    std::lock_guard lock(mutex_);
    configs_ = std::move(lines);
    states_ = std::move(states);
    pausing_ = false;
  }
  if (options_.changed) options_.changed();
  if (running) StartWorkers(std::move(carried));
}

std::vector<LineState> LineEngine::Snapshot() const {
  std::lock_guard lock(mutex_);
  return states_;
}

bool LineEngine::WaitFor(std::chrono::steady_clock::duration duration) {
  return WaitUntil(SteadyClock::now() + duration);
}

bool LineEngine::WaitUntil(SteadyClock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_until(lock, deadline, [this] { return stopping_ || pausing_; });
}

bool LineEngine::Stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_ || pausing_;
}

void LineEngine::Update(std::size_t index, const std::function<void(LineState&)>& change) {
  {
    std::lock_guard lock(mutex_);
    change(states_[index]);
  }
  if (options_.changed) options_.changed();
}

}  // namespace k5861::lines
