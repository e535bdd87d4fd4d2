/*
 * Drives a window that searches an address range for instruments and then polls the ones found,
 * one table row each. A timer calls Step, which does one small piece of work in the window's own
 * thread: SurveyStep while surveying_ is set, PollStep after that. Both open the window's own link
 * through OpenAt and close it before they return; an OperatorError on the way is caught in Step,
 * which closes the port and pauses. Poll results reach a ListedInstrument through RowView, and
 * ShowRow copies that record into the table. Row numbers are indices into instruments_, so the two
 * must grow and be cleared together.
 */
#include "overview/form_overview.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "link/baud.h"
#include "link/exchange.h"
#include "link/kinds.h"
#include "polling/reading_text.h"
#include "service/survey.h"
#include "ui/language.h"
#include "ui/scaling.h"

namespace k5861 {
namespace {

constexpr int kWidth = 980;  // design pixels, scaled like every window
constexpr int kHeight = 420;
// Between two steps the window takes its events; each step is one exchange (or one address).
constexpr int kStepIntervalMs = 5;
constexpr int kAgeIntervalMs = 1000;
const QColor kFailureColour(0xB0, 0x00, 0x00);

// "Ваттметр TW5861": the status line's kind and model, without its version part.
QString ModelText(std::uint8_t letter) {
  const KindInfo* kind = FindKind(letter);
  // A letter missing from the kind table still gets a readable cell, its code in hexadecimal.
  if (kind == nullptr) return OverviewUnknownKind(letter);
  QString text = ui::CoreText(kind->statusText).trimmed();
  // The cut is at the last comma, so an earlier comma stays in the model text. With no comma (-1),
  // or one at position 0, the whole text is shown.
  const qsizetype comma = text.lastIndexOf(QStringLiteral(","));
  return comma > 0 ? text.left(comma) : text;
}

}  // namespace

QString OverviewUnknownKind(std::uint8_t letter) {
  // Two digits at least, in capitals: 5 gives "0x05" and 171 gives "0xAB". The "0x" is part of the
  // translated text, so toUpper does not touch it.
  return TFormOverview::tr("неизвестный вид 0x%1")
      .arg(QString::number(letter, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

std::optional<service::Identity> OverviewSurveyProbe(Link& link, std::uint8_t address) {
  return service::SurveyAddress(link, address);
}

// The poll steps' view of one instrument: its row's numbers and texts.
class TFormOverview::RowView : public PollView {
 public:
  // Keeps a reference into instruments_, so a view must not outlive a change of that vector;
  // PollStep makes a new one for each step.
  explicit RowView(ListedInstrument& instrument) : in_(instrument) {}

  void ShowField(Field field, const std::string& text) override {
    if (field == Field::Status) in_.status = text;
  }
  std::uint8_t Address() const override { return in_.address; }
  std::string DecimalSeparator() const override { return "."; }  // as the main window shows them

  // Puts one measurement into the slot it has in the kind's item list, so the readings keep the
  // list's order however they arrive. An item without a value shows its prefix with the failure
  // mark and adds one to failingNow; lastGood then stays as it was, and the age goes on growing.
  void ItemRead(const PollItem& item, std::optional<double> value) override {
    const auto items = MeasurementItems(in_.identity.kind);
    // Makes a slot for every item before the first one arrives. Later calls find the size right
    // and keep the texts already there; slots still empty are left out by ShowRow.
    in_.readings.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].field != item.field) continue;
      in_.readings[i] = value ? Compact(ReadingText(item.prefix, *value, item.unit, "."))
                              : Compact(std::string(item.prefix) + std::string(kFailedReading));
    }
    if (value)
      in_.lastGood = std::chrono::steady_clock::now();
    else
      ++in_.failingNow;
  }
  // A partly read text counts both ways: one good character is enough to renew lastGood, and one
  // bad character is enough for a failure. However many characters failed, failingNow grows by
  // one.
  void UserTextRead(const std::string& text, int failedCharacters) override {
    in_.userText = text;
    if (failedCharacters < kUserTextLength) in_.lastGood = std::chrono::steady_clock::now();
    if (failedCharacters > 0) ++in_.failingNow;
  }
  // The status cell is filled from the text given to ShowField, so the number itself is not kept.
  void StatusRead(std::uint16_t) override {}

 private:
  // "Ia = 1.500      A" → "Ia = 1.500 A".
  static std::string Compact(const std::string& text) {
    // A space is dropped when the output already ends in one, so a run shrinks to a single space.
    // The loop after it removes a space left at the end; one at the start stays.
    std::string out;
    for (char c : text)
      if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  ListedInstrument& in_;
};

// Builds the controls and wires the link to the host. Nothing is searched or polled yet: the step
// timer is set up but not started, while the age timer runs from here on.
TFormOverview::TFormOverview(OverviewHost host, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(std::move(host)) {
  setObjectName(QStringLiteral("FormOverview"));
  // Qt leaves this window out when it decides whether the last window has closed, so an open
  // overview does not keep the program running.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(tr("Обзор линии"));
  setFont(ui::DesignFont());

  LinkHooks& hooks = link_.Hooks();
  // The hooks ask at the time of the call, so a port chosen later in the main window is picked up
  // without telling the link. Host functions may be empty and are tested before use.
  hooks.portName = [this]() { return host_.portName ? host_.portName() : std::string(); };
  hooks.baudRate = [this]() { return linkBaud_; };
  hooks.traffic = [this](const TrafficEvent& event) {
    if (host_.traffic) host_.traffic(event);
  };

  auto* fromLabel = new QLabel(tr("Адреса с"), this);
  SpinEditFrom = new QSpinBox(this);
  SpinEditFrom->setObjectName(QStringLiteral("SpinEditFrom"));
  SpinEditFrom->setRange(0, 255);
  SpinEditFrom->setValue(0);
  fromLabel->setBuddy(SpinEditFrom);
  auto* toLabel = new QLabel(tr("по"), this);
  SpinEditTo = new QSpinBox(this);
  SpinEditTo->setObjectName(QStringLiteral("SpinEditTo"));
  SpinEditTo->setRange(0, 255);
  SpinEditTo->setValue(255);
  toLabel->setBuddy(SpinEditTo);
  CheckBoxAllRates = new QCheckBox(tr("все скорости"), this);
  CheckBoxAllRates->setObjectName(QStringLiteral("CheckBoxAllRates"));
  CheckBoxAllRates->setToolTip(
      tr("Искать на каждой из девяти скоростей, а не только на скорости "
         "главного окна"));
  ButtonSurvey = new QPushButton(tr("Искать"), this);
  ButtonSurvey->setObjectName(QStringLiteral("ButtonSurvey"));
  ButtonSurvey->setToolTip(tr("Найти приборы линии заново"));
  ButtonPause = new QPushButton(tr("Стоп"), this);
  ButtonPause->setObjectName(QStringLiteral("ButtonPause"));
  ButtonPause->setCheckable(true);
  ButtonPause->setToolTip(tr("Остановить или продолжить поиск и опрос"));

  TableInstruments = new QTableWidget(0, kColumnCount, this);
  TableInstruments->setObjectName(QStringLiteral("TableInstruments"));
  TableInstruments->setHorizontalHeaderLabels({tr("Адрес"), tr("Скорость"), tr("Прибор"),
                                               tr("Версия"), tr("Текст"), tr("Показания"),
                                               tr("Состояние"), tr("Ответ")});
  TableInstruments->horizontalHeaderItem(kColAge)->setToolTip(
      tr("Сколько секунд назад пришёл последний верный ответ"));
  TableInstruments->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TableInstruments->setSelectionBehavior(QAbstractItemView::SelectRows);
  TableInstruments->setSelectionMode(QAbstractItemView::SingleSelection);
  TableInstruments->verticalHeader()->setVisible(false);
  // Sets the mode of all columns, so it has to come before the next call, which makes the readings
  // column alone take the remaining width.
  TableInstruments->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  TableInstruments->horizontalHeader()->setSectionResizeMode(kColReadings, QHeaderView::Stretch);
  TableInstruments->setToolTip(tr("Двойной щелчок: этот прибор в главном окне, «Старт»"));

  LabelState = new QLabel(tr("Нажмите «Искать»"), this);
  LabelState->setObjectName(QStringLiteral("LabelState"));

  auto* top = new QHBoxLayout;
  top->addWidget(fromLabel);
  top->addWidget(SpinEditFrom);
  top->addWidget(toLabel);
  top->addWidget(SpinEditTo);
  top->addWidget(CheckBoxAllRates);
  top->addStretch(1);
  top->addWidget(ButtonSurvey);
  top->addWidget(ButtonPause);
  auto* column = new QVBoxLayout(this);
  column->addLayout(top);
  column->addWidget(TableInstruments, 1);
  column->addWidget(LabelState);
  resize(ui::Scaled(kWidth), ui::Scaled(kHeight));

  stepTimer_ = new QTimer(this);
  stepTimer_->setInterval(kStepIntervalMs);
  connect(stepTimer_, &QTimer::timeout, this, &TFormOverview::Step);
  ageTimer_ = new QTimer(this);
  ageTimer_->setInterval(kAgeIntervalMs);
  connect(ageTimer_, &QTimer::timeout, this, &TFormOverview::RefreshAges);
  ageTimer_->start();

  connect(ButtonSurvey, &QPushButton::clicked, this, &TFormOverview::StartSurvey);
  connect(ButtonPause, &QPushButton::toggled, this, &TFormOverview::SetPaused);
  connect(TableInstruments, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { CellDoubleClicked(row); });
}

// The hooks hold `this` and lead to the host's functions. They are replaced before the port is
// closed, so that closing it, and the link's own destruction later, cannot call back into a window
// that is going away.
TFormOverview::~TFormOverview() {
  stepTimer_->stop();
  link_.Hooks() = LinkHooks{};
  link_.ClosePort();
}

int TFormOverview::StepIntervalMs() const { return stepTimer_->interval(); }

void TFormOverview::SetStepIntervalMs(int ms) { stepTimer_->setInterval(ms); }

// Drops the rows and starts from the lowest address at the first rate. The two boxes may be filled
// in either order: 20 and 10 survey 10 to 20.
void TFormOverview::StartSurvey() {
  instruments_.clear();
  TableInstruments->setRowCount(0);
  surveyRates_.clear();
  if (CheckBoxAllRates->isChecked()) {
    for (int i = 0; i < static_cast<int>(kBaudRates.size()); ++i) surveyRates_.push_back(i);
  } else {
    const int index = host_.baudIndex ? host_.baudIndex() : kDefaultBaudIndex;
    // A negative index from the host, meaning no usable selection, falls back to the default rate.
    surveyRates_.push_back(index >= 0 ? index : kDefaultBaudIndex);
  }
  surveyRate_ = 0;
  surveyAddress_ = std::min(SpinEditFrom->value(), SpinEditTo->value());
  polled_ = 0;
  // Set before the button is released: if it was pressed, the release runs SetPaused(false), which
  // restarts the timer only when there is work. If it was not pressed no signal comes, hence the
  // explicit start below.
  surveying_ = true;
  ButtonPause->setChecked(false);
  stepTimer_->start();
}

// Serves both the button's signal and direct calls. After a direct call setChecked re-enters this
// method once; there the button already agrees, so the recursion ends and the outer call repeats
// the same settings without effect. On release the timer starts only if a survey is unfinished or
// there are rows to poll.
void TFormOverview::SetPaused(bool paused) {
  if (ButtonPause->isChecked() != paused) ButtonPause->setChecked(paused);  // comes back here
  ButtonPause->setText(paused ? tr("Продолжить") : tr("Стоп"));
  if (paused) {
    stepTimer_->stop();
    link_.ClosePort();
    LabelState->setText(tr("Остановлено"));
  } else if (surveying_ || !instruments_.empty()) {
    stepTimer_->start();
  }
}

void TFormOverview::OpenAt(int baudIndex) {
  // The rate goes into linkBaud_ before the port is opened, because the link learns it through the
  // baudRate hook. An index outside the table is brought to its nearest end.
  linkBaud_ =
      kBaudRates[static_cast<std::size_t>(std::clamp(baudIndex, 0, int(kBaudRates.size()) - 1))];
  link_.OpenPort();
}

// While the port is busy no position is changed, so the work goes on from the same address or
// instrument at a later tick.
void TFormOverview::Step() {
  if (ButtonPause->isChecked()) return;
  if (host_.portBusy && host_.portBusy()) {
    LabelState->setText(tr("Ждёт: порт занят главным окном или диалогом"));
    return;
  }
  try {
    if (surveying_)
      SurveyStep();
    else
      PollStep();
  } catch (const OperatorError& error) {
    link_.ClosePort();
    SetPaused(true);
    // Must follow SetPaused, which writes its own "Остановлено" into the label and would cover the
    // reason. Line breaks are replaced to keep the message on one line.
    LabelState->setText(QString::fromUtf8(error.what()).replace(u'\n', QStringLiteral("; ")));
  }
}

// Surveys one address at one rate. The position moves on only at the end, so if opening the port
// or the probe throws, the same address is tried again once the work is continued. The address
// boxes are read afresh here, so a changed upper limit counts from the next step.
void TFormOverview::SurveyStep() {
  const int last = std::max(SpinEditFrom->value(), SpinEditTo->value());
  // The end is noticed one step after the last address: 0 to 255 at one rate takes 256 steps, and
  // the 257th comes here. From then on Step goes to PollStep; with nothing found the timer stops
  // instead. The signal is sent last, when the state is already final.
  if (surveyRate_ >= surveyRates_.size()) {
    surveying_ = false;
    LabelState->setText(instruments_.empty()
                            ? tr("Приборы не найдены")
                            : tr("Найдено приборов: %1; опрос идёт").arg(instruments_.size()));
    if (instruments_.empty()) stepTimer_->stop();
    emit surveyFinished();
    return;
  }
  const int baudIndex = surveyRates_[surveyRate_];
  const auto address = static_cast<std::uint8_t>(surveyAddress_);
  LabelState->setText(tr("Поиск: скорость %1, адрес %2 (до %3); найдено: %4")
                          .arg(kBaudRates[static_cast<std::size_t>(baudIndex)])
                          .arg(address)
                          .arg(last)
                          .arg(instruments_.size()));
  OpenAt(baudIndex);
  const std::optional<service::Identity> identity = probe_(link_, address);
  link_.ClosePort();
  if (identity) {
    ListedInstrument found;
    found.address = address;
    found.baudIndex = baudIndex;
    found.identity = *identity;
    found.poll.PollStage = kStageUserText;  // its text once, then its measurements
    // The record goes in before its table row, since ShowRow ignores a row that has no record.
    instruments_.push_back(found);
    TableInstruments->insertRow(TableInstruments->rowCount());
    ShowRow(TableInstruments->rowCount() - 1);
  }
  // The counter is an int on purpose: after address 255 it reaches 256 and passes `last`, where a
  // byte would return to 0 and the survey would never end. The next rate starts again from the
  // lower box.
  if (++surveyAddress_ > last) {
    surveyAddress_ = std::min(SpinEditFrom->value(), SpinEditTo->value());
    ++surveyRate_;
  }
}

// Reads one item of one instrument, and stays with that instrument until its group is complete.
void TFormOverview::PollStep() {
  if (instruments_.empty()) return;
  // Instruments of a kind the table does not know are listed, not polled.
  std::size_t tried = 0;
  // Skips unknown kinds, at most once round the list. `tried` grows only when an unknown kind is
  // met: with two instruments, both unknown, it goes 1, 2, 3, and 3 > 2 means there is nothing to
  // poll. If only the first is unknown it stops at 1 and the second is polled.
  while (!IsKnownKind(instruments_[polled_ % instruments_.size()].identity.kind) &&
         tried++ < instruments_.size())
    polled_ = (polled_ + 1) % instruments_.size();
  if (tried > instruments_.size()) return;
  polled_ %= instruments_.size();
  ListedInstrument& in = instruments_[polled_];
  OpenAt(in.baudIndex);
  RowView view(in);
  PollContext context{link_, in.poll, in.identity.kind, view};
  RunPollStage(context);  // the request
  RunPollStage(context);  // its reply
  link_.ClosePort();
  // Taken before polled_ may move on, so that the row redrawn below is the one just read.
  const int row = static_cast<int>(polled_);
  if (in.poll.PollStage != kStageMeasurements && in.poll.PollStage != kStageUserText) {
    // The measurement group is complete: the next instrument's turn.
    in.poll.Reset();
    // The finished group's failures replace those of the group before, and counting starts again
    // from zero.
    in.failedItems = in.failingNow;
    in.failingNow = 0;
    ++in.cycles;
    polled_ = (polled_ + 1) % instruments_.size();
    LabelState->setText(tr("Опрос: %1 приборов").arg(instruments_.size()));
  }
  ShowRow(row);
}

// Looks at both counts, so a failure turns the row red at once and keeps it red while the next
// group is read. One failed item gives failingNow 1, then failedItems 1 at the group's end; a
// clean group after it brings both to 0.
bool TFormOverview::RowFailed(int row) const {
  if (row < 0 || row >= static_cast<int>(instruments_.size())) return false;
  const ListedInstrument& in = instruments_[static_cast<std::size_t>(row)];
  return in.failedItems > 0 || in.failingNow > 0;
}

void TFormOverview::ShowRow(int row) {
  if (row < 0 || row >= static_cast<int>(instruments_.size())) return;
  const ListedInstrument& in = instruments_[static_cast<std::size_t>(row)];
  QStringList readings;
  for (const std::string& reading : in.readings)
    if (!reading.empty()) readings << ui::SayReadingText(QString::fromStdString(reading));
  // The order must match the Column enum, which indexes this array. The last entry is empty
  // because RefreshAges writes the age.
  const QString cells[kColumnCount] = {
      QString::number(in.address),
      QString::number(kBaudRates[static_cast<std::size_t>(in.baudIndex)]),
      ModelText(in.identity.kind),
      QString::number(in.identity.version),
      QString::fromStdString(in.userText).trimmed(),
      readings.join(QStringLiteral("; ")),
      QString::fromStdString(in.status),
      QString(),
  };
  for (int column = 0; column < kColumnCount; ++column) {
    QTableWidgetItem* item = TableInstruments->item(row, column);
    // Cells are made at the first showing and reused later; the table owns them. The age cell is
    // made here too, without text, as RefreshAges skips a cell that does not exist.
    if (item == nullptr) {
      item = new QTableWidgetItem;
      TableInstruments->setItem(row, column, item);
    }
    if (column != kColAge) item->setText(cells[column]);
    if (column == kColReadings) item->setToolTip(readings.join(u'\n'));
  }
  RefreshAges();
}

void TFormOverview::RefreshAges() {
  const auto now = std::chrono::steady_clock::now();
  // Stops at the shorter of table and list, which differ for a moment while a found instrument is
  // being added.
  for (int row = 0;
       row < TableInstruments->rowCount() && row < static_cast<int>(instruments_.size()); ++row) {
    const ListedInstrument& in = instruments_[static_cast<std::size_t>(row)];
    QTableWidgetItem* age = TableInstruments->item(row, kColAge);
    if (age == nullptr) continue;
    // Whole seconds, rounded down: 1999 ms shows as 1. The steady clock keeps the age right when
    // the system time is changed. A dash means no good reply yet.
    age->setText(
        in.lastGood
            ? tr("%1 с").arg(
                  std::chrono::duration_cast<std::chrono::seconds>(now - *in.lastGood).count())
            : QStringLiteral("—"));
    const bool failed = RowFailed(row);
    for (int column = 0; column < kColumnCount; ++column)
      if (QTableWidgetItem* item = TableInstruments->item(row, column))
        item->setForeground(failed ? QBrush(kFailureColour) : QBrush());
  }
}

// The row is looked up by its old address and rate together, since one address may be listed at
// several rates. If no row matches, nothing happens.
void TFormOverview::InstrumentChanged(const DialogHost::InstrumentChange& change) {
  for (std::size_t row = 0; row < instruments_.size(); ++row) {
    ListedInstrument& in = instruments_[row];
    if (in.address != change.fromAddress || in.baudIndex != change.fromBaudIndex) continue;
    // Compared before the new place is stored; afterwards the two would always be equal.
    const bool moved = change.toAddress != in.address || change.toBaudIndex != in.baudIndex;
    in.address = change.toAddress;
    in.baudIndex = change.toBaudIndex;
    if (change.text) in.userText = *change.text;
    if (moved) {
      // What failed where it was is no failure of where it is.
      in.poll.Reset();
      in.failedItems = 0;
      in.failingNow = 0;
    }
    in.lastGood = std::chrono::steady_clock::now();  // it has just answered
    ShowRow(static_cast<int>(row));
    return;
  }
}

void TFormOverview::CellDoubleClicked(int row) {
  if (row < 0 || row >= static_cast<int>(instruments_.size()) || !host_.startAt) return;
  const ListedInstrument& in = instruments_[static_cast<std::size_t>(row)];
  // The main window is about to use the same port, so this link lets go of it first.
  link_.ClosePort();
  host_.startAt(in.address, in.baudIndex);
}

}  // namespace k5861
