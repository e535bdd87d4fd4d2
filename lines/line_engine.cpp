#include "lines/line_engine.h"

#include <filesystem>
#include <thread>

#include "link/baud.h"
#include "link/exchange.h"
#include "link/kinds.h"
#include "link/precise_timing.h"
#include "link/user_text_frames.h"
#include "polling/poll_steps.h"
#include "readings/cycle_record.h"
#include "service/identify.h"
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

// One line: its link, its instruments' poll states, and the thread that drives them.
class LineEngine::Worker {
 public:
  Worker(LineEngine& engine, std::size_t index)
      : engine_(engine), index_(index), config_(engine.configs_[index]) {
    LinkHooks hooks;
    hooks.portName = [this] { return openPath_; };
    hooks.baudRate = [this] { return config_.baud; };
    hooks.sleepMs = [this](int ms) { engine_.WaitFor(std::chrono::milliseconds(ms)); };
    hooks.traffic = [this](const TrafficEvent& event) { Traffic(event); };
    hooks.openPort = engine.options_.openPort;
    link_ = std::make_unique<Link>(std::move(hooks));
    for (const InstrumentConfig& instrument : config_.instruments) {
      slots_.push_back(std::make_unique<Slot>(*this, instrument.address));
      slots_.back()->position = slots_.size() - 1;
    }
  }

  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  // One instrument of the line: the poll's own state, as `k5861-cli poll` keeps it.
  struct Slot : PollView {
    Slot(Worker& worker, std::uint8_t address)
        : worker(worker),
          address(address),
          collector([this](const CycleRecord& record) { this->worker.CycleDone(*this, record); }) {}

    void ShowField(Field, const std::string&) override {}
    std::uint8_t Address() const override { return address; }
    std::string DecimalSeparator() const override { return "."; }
    void ItemRead(const PollItem& item, std::optional<double> value) override {
      collector.ItemRead(item, value);
      worker.ItemRead(*this, item, value);
    }
    void UserTextRead(const std::string& text, int failedCharacters) override {
      collector.UserTextRead(text, failedCharacters);
    }
    void StatusRead(std::uint16_t status) override {
      collector.StatusRead(status);
      worker.Change(*this, [status](InstrumentState& state) { state.status = status; });
    }

    Worker& worker;
    std::uint8_t address;
    std::size_t position = 0;  // in LineState::instruments
    PollState poll;
    CycleCollector collector;
    std::uint8_t kind = 0;
    bool identified = false;  // since the port was opened, and not given up since
    bool cycleDone = false;
    bool goodInCycle = false;
    SteadyClock::time_point cycleStart;
  };

  void Run() {
    bool scanned = !config_.allAddresses;
    while (!engine_.Stopping()) {
      if (!link_->PortOpen() && !Open()) {
        engine_.WaitFor(engine_.options_.reopenInterval);
        continue;
      }
      if (!scanned) {
        scanned = Scan();
        continue;
      }
      for (std::size_t i = 0; i < slots_.size() && link_->PortOpen() && !engine_.Stopping(); ++i)
        Turn(*slots_[i]);
      if (config_.allAddresses && link_->PortOpen() && !engine_.Stopping()) Recheck();
    }
    link_->ClosePort();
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

  bool Open() {
    openPath_ = FindDevice();
    try {
      link_->OpenPort();
    } catch (const OperatorError&) {
      const std::string reason = SerialErrorReason(link_->LastError());
      engine_.Update(index_, [&](LineState& line) {
        line.portOpen = false;
        line.portError = reason.empty() ? "cannot be opened" : reason;
      });
      return false;
    }
    if (!details_) details_ = DescribePort(openPath_);
    for (auto& slot : slots_) slot->identified = false;
    engine_.Update(index_, [](LineState& line) {
      line.portOpen = true;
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
    engine_.Update(index_, [&](LineState& line) {
      line.portOpen = false;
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
  void Stepped() {
    next_ = SteadyClock::now() + std::chrono::milliseconds(PollIntervalMs(config_.baud));
  }

  // One identification exchange with `address`; the identity when it answered.
  std::optional<service::Identity> Identify(std::uint8_t address) {
    if (!Pace()) return std::nullopt;
    const bool answered = service::Identify(*link_, address);
    Stepped();
    if (!answered) return std::nullopt;
    return service::IdentityOf(link_->ReplyFrame);
  }

  void TakeIdentity(Slot& slot, const service::Identity& identity) {
    slot.kind = identity.kind;
    slot.identified = IsKnownKind(identity.kind);
    slot.poll.Reset();
    slot.collector.Start(slot.address, slot.kind);
    const auto now = SteadyClock::now();
    Change(slot, [&](InstrumentState& state) {
      if (state.kind != identity.kind) state.readings = KindReadings(identity.kind);
      state.kind = identity.kind;
      state.version = identity.version;
      state.model = ModelOf(identity.kind);
      state.up = true;
      state.lastGoodReply = now;
    });
  }

  // The instrument's turn: its identification when it needs one, then one whole cycle.
  void Turn(Slot& slot) {
    if (!slot.identified) {
      const auto identity = Identify(slot.address);
      if (CheckPortLost() || engine_.Stopping()) return;
      if (!identity) {
        Change(slot, [](InstrumentState& state) {
          state.up = false;
          ClearReadings(state);
        });
        return;
      }
      TakeIdentity(slot, *identity);
      if (!slot.identified) return;  // a kind this program does not poll: it answers, no more
    }
    PollContext context{*link_, slot.poll, slot.kind, slot};
    slot.cycleDone = false;
    slot.goodInCycle = false;
    slot.cycleStart = SteadyClock::now();
    current_ = &slot;
    int silentReads = 0;
    while (!slot.cycleDone && Pace() && link_->PortOpen()) {
      const bool reads = slot.poll.AwaitingReply;
      RunPollStage(context);
      Stepped();
      if (CheckPortLost()) break;
      if (!reads) continue;
      silentReads = link_->LastReplyFailure() == ReplyFailure::TimedOut ? silentReads + 1 : 0;
      if (silentReads >= kSilentReadsToGiveUp) {
        GiveUp(slot);
        break;
      }
    }
    current_ = nullptr;
  }

  // A silent instrument: down, nothing of it shown, identified afresh on its next turn.
  void GiveUp(Slot& slot) {
    slot.identified = false;
    slot.poll.Reset();
    slot.collector.Start(slot.address, slot.kind);
    Change(slot, [](InstrumentState& state) {
      state.up = false;
      ClearReadings(state);
    });
  }

  // "all": identifies every address of the range; false when stopped or the port went first.
  bool Scan() {
    for (int address = config_.scanFirst; address <= config_.scanLast; ++address) {
      const auto identity = Identify(static_cast<std::uint8_t>(address));
      if (CheckPortLost() || engine_.Stopping()) return false;
      if (identity) Add(static_cast<std::uint8_t>(address), *identity);
    }
    recheckAt_ = SteadyClock::now() + engine_.options_.recheckInterval;
    return true;
  }

  // "all", after a round: the next address of the range not polled, now and then (every round
  // while the line has no instrument at all).
  void Recheck() {
    if (!slots_.empty() && SteadyClock::now() < recheckAt_) return;
    recheckAt_ = SteadyClock::now() + engine_.options_.recheckInterval;
    const int span = config_.scanLast - config_.scanFirst + 1;
    for (int tried = 0; tried < span; ++tried) {
      const int address = config_.scanFirst + (recheckCursor_++ % span);
      bool polled = false;
      for (const auto& slot : slots_) polled = polled || slot->address == address;
      if (polled) continue;
      const auto identity = Identify(static_cast<std::uint8_t>(address));
      if (CheckPortLost()) return;
      if (identity) Add(static_cast<std::uint8_t>(address), *identity);
      return;
    }
  }

  void Add(std::uint8_t address, const service::Identity& identity) {
    slots_.push_back(std::make_unique<Slot>(*this, address));
    Slot& slot = *slots_.back();
    engine_.Update(index_, [&](LineState& line) {
      slot.position = line.instruments.size();
      line.instruments.push_back({});
      line.instruments.back().address = address;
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
    counters_.Count(event);
    const bool good = event.kind == TrafficEvent::Kind::Reply;
    if (good && current_ != nullptr) current_->goodInCycle = true;
    const auto now = SteadyClock::now();
    Slot* slot = current_;
    engine_.Update(index_, [&](LineState& line) {
      line.traffic = counters_.Total();
      if (good && slot != nullptr) line.instruments[slot->position].lastGoodReply = now;
    });
  }

  LineEngine& engine_;
  std::size_t index_;
  const LineConfig& config_;
  std::unique_ptr<Link> link_;
  std::string openPath_;
  std::optional<PortDetails> details_;  // of the first good open: what a lost port is found by
  std::vector<std::unique_ptr<Slot>> slots_;
  Slot* current_ = nullptr;  // the instrument whose cycle runs
  TrafficCounters counters_;
  SteadyClock::time_point next_;
  SteadyClock::time_point recheckAt_;
  int recheckCursor_ = 0;
  std::thread thread_;
};

LineEngine::LineEngine(std::vector<LineConfig> lines, EngineOptions options)
    : configs_(std::move(lines)), options_(std::move(options)) {
  for (const LineConfig& config : configs_) {
    LineState state;
    state.name = config.DisplayName();
    state.port = config.port;
    state.baud = config.baud;
    state.unitOffset = config.unitOffset;
    state.portError = "not opened yet";
    for (const InstrumentConfig& instrument : config.instruments) {
      state.instruments.push_back({});
      state.instruments.back().address = instrument.address;
      state.instruments.back().name = instrument.name;
    }
    states_.push_back(std::move(state));
  }
}

LineEngine::~LineEngine() { Stop(); }

void LineEngine::Start() {
  {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
  }
  // Every wait of a line (the poll's ticks, the exchange's waits, the time-outs) ends as close
  // to its deadline as the system allows.
  RequestPreciseWakeups();
  for (std::size_t i = 0; i < configs_.size(); ++i)
    workers_.push_back(std::make_unique<Worker>(*this, i));
  for (auto& worker : workers_) worker->Start();
}

void LineEngine::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker->Join();
  workers_.clear();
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
  return !wake_.wait_until(lock, deadline, [this] { return stopping_; });
}

bool LineEngine::Stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void LineEngine::Update(std::size_t index, const std::function<void(LineState&)>& change) {
  std::lock_guard lock(mutex_);
  change(states_[index]);
}

}  // namespace k5861::lines
