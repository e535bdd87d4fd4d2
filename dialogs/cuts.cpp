#include "dialogs/cuts.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <thread>

#include "link/baud.h"
#include "link/commands.h"
#include "main/form_main.h"
#include "main/ui_services.h"
#include "polling/reading_text.h"

namespace k5861 {

namespace {

// What PollHandler holds while a cut read runs. The guarded pointer makes a tick that
// outlives the dialog do nothing; `owner` tells the dialog's destructor that the handler is
// still its own.
struct CutsTick {
  QPointer<TFormCuts> dialog;
  const TFormCuts* owner = nullptr;
  void operator()() const {
    if (dialog) dialog->CutsPollTick();
  }
};


// Fixed pause after a request that changes the instrument; holds the window by design.
void WritePause(TFormMain& main) {
  const int ms = static_cast<int>(kWritePause.count());
  if (const auto& sleep = main.link.Hooks().sleepMs)
    sleep(ms);
  else
    std::this_thread::sleep_for(kWritePause);
}

}  // namespace

TFormCuts::TFormCuts(TFormMain& main) : QDialog(&main), main_(main) {
  setObjectName("FormCuts");
  setWindowTitle("Срезы");
  setSizeGripEnabled(true);
  setFont(ui::DesignFont());
  BuildLayout();
}

TFormCuts::~TFormCuts() {
  // Only while the main window is still whole (FormMain() is cleared when it starts to go),
  // and only when PollHandler still holds this dialog's tick: a later "Старт" has replaced it
  // otherwise, and that handler is not ours to clear.
  if (FormMain() != &main_) return;
  const auto* tick = main_.PollHandler.target<CutsTick>();
  if (tick == nullptr || tick->owner != this) return;
  if (main_.Timer1 != nullptr && main_.Timer1->isActive()) main_.StopExchange();
  main_.PollHandler = nullptr;
}

void TFormCuts::BuildLayout() {
  // Client area of the designed 664 x 388 frame.
  resize(ui::Scaled(656), ui::Scaled(354));

  LabelNumCuts = new QLabel("Номер среза", this);
  LabelNumCuts->setObjectName("LabelNumCuts");
  ui::Place(LabelNumCuts, 16, 8, 85, 16);

  SpinEditNumCuts = new QSpinBox(this);
  SpinEditNumCuts->setObjectName("SpinEditNumCuts");
  SpinEditNumCuts->setRange(0, 255);
  SpinEditNumCuts->setValue(0);
  SpinEditNumCuts->setToolTip("Адрес прибора");
  ui::Place(SpinEditNumCuts, 120, 8, 81, 26);

  GroupBoxCuts = new QGroupBox("Срезы", this);
  GroupBoxCuts->setObjectName("GroupBoxCuts");
  ui::Place(GroupBoxCuts, 13, 40, 633, 233);

  struct EditPlace {
    QLineEdit** edit;
    const char* name;
    Field field;
    int left;
    int top;
  };
  const EditPlace places[] = {
      {&EditUa, "EditUa", Field::Ua, 16, 40},   {&EditUb, "EditUb", Field::Ub, 16, 88},
      {&EditUc, "EditUc", Field::Uc, 16, 136},  {&EditIa, "EditIa", Field::Ia, 176, 40},
      {&EditIb, "EditIb", Field::Ib, 176, 88},  {&EditIc, "EditIc", Field::Ic, 176, 136},
      {&EditPa, "EditPa", Field::Pa, 336, 40},  {&EditPb, "EditPb", Field::Pb, 336, 88},
      {&EditPc, "EditPc", Field::Pc, 336, 136}, {&EditP, "EditP", Field::P, 336, 177},
      {&EditQa, "EditQa", Field::Qa, 480, 40},  {&EditQb, "EditQb", Field::Qb, 480, 88},
      {&EditQc, "EditQc", Field::Qc, 480, 136}, {&EditQ, "EditQ", Field::Q, 480, 177},
  };
  for (const EditPlace& place : places) {
    auto* edit = new QLineEdit(GroupBoxCuts);
    edit->setObjectName(place.name);
    edit->setReadOnly(true);
    ui::Place(edit, place.left, place.top, 129, 24);
    *place.edit = edit;
    edits_[static_cast<int>(place.field)] = edit;
  }

  ButtonReadCuts = new QPushButton("Прочитать", this);
  ButtonReadCuts->setObjectName("ButtonReadCuts");
  ui::Place(ButtonReadCuts, 16, 296, 121, 33);
  ButtonWriteCuts = new QPushButton("Записать", this);
  ButtonWriteCuts->setObjectName("ButtonWriteCuts");
  ui::Place(ButtonWriteCuts, 160, 296, 113, 33);
  ButtonExitCuts = new QPushButton("Выход", this);
  ButtonExitCuts->setObjectName("ButtonExitCuts");
  ui::Place(ButtonExitCuts, 288, 296, 105, 33);

  // Tab order: the three buttons, the edits of the group box, the spin box. The edits are
  // listed in the order of the places table, which is the designed one.
  QWidget* order[] = {ButtonReadCuts, ButtonWriteCuts, ButtonExitCuts,
                      EditUa, EditUb, EditUc, EditIa, EditIb, EditIc,
                      EditPa, EditPb, EditPc, EditP, EditQa, EditQb, EditQc, EditQ,
                      SpinEditNumCuts};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(ButtonReadCuts, &QPushButton::clicked, this, &TFormCuts::ButtonReadCutsClick);
  connect(ButtonWriteCuts, &QPushButton::clicked, this, &TFormCuts::ButtonWriteCutsClick);
  connect(ButtonExitCuts, &QPushButton::clicked, this, &TFormCuts::ButtonExitCutsClick);
}

QLineEdit* TFormCuts::FieldEdit(Field field) const {
  const auto index = static_cast<int>(field);
  return index >= 0 && index < static_cast<int>(std::size(edits_)) ? edits_[index] : nullptr;
}

void TFormCuts::ApplyKindView() {
  const KindInfo* kind = FindKind(main_.DeviceKind);
  if (kind == nullptr) return;
  GroupBoxCuts->setTitle(ui::Text(kind->cutsCaption));
  const bool all = IsThreePhase(main_.DeviceKind);
  for (QLineEdit* edit : edits_) edit->setVisible(all || edit == EditUa);
}

void TFormCuts::ButtonReadCutsClick() {
  if (busy_) return;  // the identification pumps messages; no second read inside the first
  busy_ = true;
  TFormMain& m = main_;
  ui::Guarded(this, [&] {
    if (m.PortOpen()) m.ClosePort();  // also stops a read in progress
    m.Poll.PollStage = kStageMeasurements;
    m.Poll.PollSubStep = 0;
    m.Poll.AwaitingReply = false;
    m.OpenPort();
    if (!m.IdentifyDevice()) {
      m.ClosePort();
      GroupBoxCuts->setTitle("Прибор не найден");
      return;
    }
    m.TakeIdentification();
    ApplyKindView();
    m.PollHandler = CutsTick{this, this};
    const int baud = m.BaudRate();
    m.Timer1->setInterval(PollIntervalMs(baud > 0 ? baud : kBaudRates[kDefaultBaudIndex]));
    m.Timer1->start();
  });
  EndHandler();
}

void TFormCuts::ButtonWriteCutsClick() {
  if (busy_) return;
  busy_ = true;
  TFormMain& m = main_;
  ui::Guarded(this, [&] {
    m.StopExchange();  // abandons a read in progress
    m.Poll.AwaitingReply = false;
    m.OpenPort();
    if (!m.IdentifyDevice()) return;  // it has told the operator and closed the port
    m.TakeIdentification();
    const auto number = static_cast<std::uint16_t>(SpinEditNumCuts->value());
    m.RequestFrame()[kReqD0] = static_cast<std::uint8_t>(number & 0xFFu);
    m.RequestFrame()[kReqD1] = static_cast<std::uint8_t>(number >> 8);
    m.SendRequest(kRecordCutAddress, kCmdRecordCut);  // never confirmed
    m.ClosePort();
    WritePause(m);
  });
  EndHandler();
}

void TFormCuts::ButtonExitCutsClick() {
  // done() stops the exchange first.
  reject();
}

void TFormCuts::CutsPollTick() {
  TFormMain& m = main_;
  PollState& s = m.Poll;
  const std::uint8_t kind = m.DeviceKind;
  const auto items = MeasurementItems(kind);
  if (!items.empty() && !IsThreePhase(kind)) {
    // Single channel: one item; d0 goes out as the identification left it.
    const PollItem& item = items.front();
    if (!s.AwaitingReply) {
      m.SendRequest(m.Address(), static_cast<std::uint8_t>(item.command + kCutCommandOffset));
      s.AwaitingReply = true;
    } else {
      ShowItem(item, m.ReadReply());
      s.AwaitingReply = false;
      m.StopExchange();
    }
  } else if (IsThreePhase(kind) && s.PollSubStep >= 0 &&
             static_cast<std::size_t>(s.PollSubStep) < items.size()) {
    const PollItem& item = items[static_cast<std::size_t>(s.PollSubStep)];
    if (!s.AwaitingReply) {
      m.RequestFrame()[kReqD0] = item.phase;
      m.SendRequest(m.Address(), static_cast<std::uint8_t>(item.command + kCutCommandOffset));
      s.AwaitingReply = true;
    } else {
      ShowItem(item, m.ReadReply());  // a failed item counts as read
      s.AwaitingReply = false;
      if (static_cast<std::size_t>(s.PollSubStep) + 1 < items.size()) {
        ++s.PollSubStep;
      } else {
        s.PollSubStep = 0;
        m.StopExchange();
      }
    }
  }
  // Whatever the tick did: the cut number as the reply buffer holds it now.
  SpinEditNumCuts->setValue(m.ReplyFrame()[kRepStatusLow]);
}

void TFormCuts::ShowItem(const PollItem& item, bool replyOk) {
  QLineEdit* edit = FieldEdit(item.field);
  if (edit == nullptr) return;
  const std::string text =
      replyOk ? ReadingText(item.prefix, DecodeValue(main_.ReplyFrame()), item.unit,
                            main_.DecimalSeparator())
              : std::string(kFailedReading);
  edit->setText(QString::fromStdString(text));
}

void TFormCuts::done(int result) {
  if (busy_) {
    closePending_ = true;
    pendingResult_ = result;
    return;
  }
  main_.StopExchange();  // no tick may reach the dialog once it is gone
  QDialog::done(result);
}

void TFormCuts::EndHandler() {
  busy_ = false;
  if (!closePending_) return;
  closePending_ = false;
  main_.StopExchange();
  // Closed from the event loop, after the handler that asked for it has returned.
  QMetaObject::invokeMethod(
      this, [this, result = pendingResult_] { done(result); }, Qt::QueuedConnection);
}

}  // namespace k5861
