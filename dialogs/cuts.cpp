#include "dialogs/cuts.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <cstdint>
#include <iterator>

#include "link/kinds.h"
#include "service/cuts.h"
#include "ui/dialog_host.h"
#include "ui/field_edits.h"
#include "ui/language.h"
#include "ui/message_box.h"
#include "ui/scaling.h"
#include "ui/screen_geometry.h"

namespace k5861 {

TFormCuts::TFormCuts(DialogHost* host)
    : QDialog(host->HostWindow()), host_(*host), timer_(host->PollTimer()) {
  setObjectName("FormCuts");
  setWindowTitle(tr("Срезы"));
  setSizeGripEnabled(true);
  setFont(ui::DesignFont());
  BuildLayout();
}

TFormCuts::~TFormCuts() {
  // Only while the host is still whole (its timer goes first when it starts to go), and only
  // when the poll handler is still this dialog's: a later "Старт" has replaced it otherwise.
  if (timer_) host_.ReleasePollTicks(this);
}

void TFormCuts::BuildLayout() {
  // Client area of the designed 664 x 388 frame.
  resize(ui::Scaled(656), ui::Scaled(354));
  // The controls stand at fixed places: a smaller window would hide some of them.
  setMinimumSize(ui::MinimumWithin(size(), ui::AvailableGeometry(parentWidget()).size()));

  LabelNumCuts = new QLabel(tr("Номер среза"), this);
  LabelNumCuts->setObjectName("LabelNumCuts");
  ui::Place(LabelNumCuts, 16, 8, 85, 16);

  SpinEditNumCuts = new QSpinBox(this);
  SpinEditNumCuts->setObjectName("SpinEditNumCuts");
  SpinEditNumCuts->setRange(0, 255);
  SpinEditNumCuts->setValue(0);
  SpinEditNumCuts->setToolTip(tr("Адрес прибора"));
  ui::Place(SpinEditNumCuts, 120, 8, 81, 26);

  GroupBoxCuts = new QGroupBox(tr("Срезы"), this);
  GroupBoxCuts->setObjectName("GroupBoxCuts");
  ui::Place(GroupBoxCuts, 13, 40, 633, 233);

  // The main window's measurement group, edit for edit.
  for (const ui::FieldEditPlace& place : ui::kFieldEdits) {
    if (place.group != ui::EditGroup::Measurements) continue;
    auto* edit = new QLineEdit(GroupBoxCuts);
    edit->setObjectName(QString::fromLatin1(place.name));
    edit->setReadOnly(true);
    ui::Place(edit, place.left, place.top, place.width, 24);
    fieldEdits_[static_cast<std::size_t>(place.field)] = edit;
  }

  ButtonReadCuts = new QPushButton(tr("Прочитать"), this);
  ButtonReadCuts->setObjectName("ButtonReadCuts");
  ui::Place(ButtonReadCuts, 16, 296, 121, 33);
  ButtonWriteCuts = new QPushButton(tr("Записать"), this);
  ButtonWriteCuts->setObjectName("ButtonWriteCuts");
  ui::Place(ButtonWriteCuts, 160, 296, 113, 33);
  ButtonExitCuts = new QPushButton(tr("Выход"), this);
  ButtonExitCuts->setObjectName("ButtonExitCuts");
  ui::Place(ButtonExitCuts, 288, 296, 105, 33);

  // Tab order: the three buttons, the edits of the group box, the spin box. The edits are
  // listed in the order of ui::kFieldEdits, which is the designed one.
  QWidget* order[] = {ButtonReadCuts, ButtonWriteCuts, ButtonExitCuts, EditUa, EditUb,
                      EditUc,         EditIa,          EditIb,         EditIc, EditPa,
                      EditPb,         EditPc,          EditP,          EditQa, EditQb,
                      EditQc,         EditQ,           SpinEditNumCuts};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(ButtonReadCuts, &QPushButton::clicked, this, &TFormCuts::ButtonReadCutsClick);
  connect(ButtonWriteCuts, &QPushButton::clicked, this, &TFormCuts::ButtonWriteCutsClick);
  connect(ButtonExitCuts, &QPushButton::clicked, this, &TFormCuts::ButtonExitCutsClick);
}

QLineEdit* TFormCuts::FieldEdit(Field field) const {
  const auto index = static_cast<std::size_t>(field);
  return index < fieldEdits_.size() ? fieldEdits_[index] : nullptr;
}

void TFormCuts::ApplyKindView() {
  const KindInfo* kind = FindKind(host_.Kind());
  if (kind == nullptr) return;
  GroupBoxCuts->setTitle(ui::CoreText(kind->cutsCaption));
  for (std::size_t i = 0; i < fieldEdits_.size(); ++i)
    fieldEdits_[i]->setVisible(KindReadsField(kind->letter, static_cast<Field>(i)));
}

void TFormCuts::ButtonReadCutsClick() {
  if (busy_) return;  // the identification pumps messages; no second read inside the first
  busy_ = true;
  Link& link = host_.HostLink();
  ui::Guarded(this, [&] {
    if (link.PortOpen()) link.ClosePort();  // also stops a read in progress
    PollState& poll = host_.SharedPoll();
    poll.PollStage = kStageMeasurements;
    poll.PollSubStep = 0;
    poll.AwaitingReply = false;
    link.OpenPort();
    if (!host_.IdentifyDevice()) {
      link.ClosePort();
      GroupBoxCuts->setTitle(tr("Прибор не найден"));
      return;
    }
    host_.TakeIdentification();
    ApplyKindView();
    // The guarded pointer makes a tick that outlives the dialog do nothing.
    host_.StartPollTicks(
        [dialog = QPointer<TFormCuts>(this)] {
          if (dialog) dialog->CutsPollTick();
        },
        this);
  });
  EndHandler();
}

void TFormCuts::ButtonWriteCutsClick() {
  if (busy_) return;
  busy_ = true;
  Link& link = host_.HostLink();
  ui::Guarded(this, [&] {
    host_.StopExchange();  // abandons a read in progress
    host_.SharedPoll().AwaitingReply = false;
    link.OpenPort();
    if (!host_.IdentifyDevice()) return;  // it has told the operator and closed the port
    host_.TakeIdentification();
    service::RecordCut(link, static_cast<std::uint16_t>(SpinEditNumCuts->value()));
    link.ClosePort();
    // Sent to every instrument, which do not answer it; "Считать" shows what the cut holds.
    host_.ReportWrite(tr("Срез %1 записан: команда всем приборам (адрес 250), без ответа")
                          .arg(SpinEditNumCuts->value()));
  });
  EndHandler();
}

void TFormCuts::ButtonExitCutsClick() {
  // done() stops the exchange first.
  reject();
}

void TFormCuts::CutsPollTick() {
  Link& link = host_.HostLink();
  PollContext context{link, host_.SharedPoll(), host_.Kind(), view_};
  if (PollCutReadings(context)) host_.StopExchange();
  // Whatever the tick did: the cut number as the reply buffer holds it now.
  SpinEditNumCuts->setValue(service::CutNumberOf(link.ReplyFrame));
}

void TFormCuts::CutsView::ShowField(Field field, const std::string& text) {
  if (QLineEdit* edit = dialog_.FieldEdit(field)) edit->setText(QString::fromStdString(text));
}

std::uint8_t TFormCuts::CutsView::Address() const { return dialog_.host_.Address(); }

std::string TFormCuts::CutsView::DecimalSeparator() const {
  return dialog_.host_.DecimalSeparator();
}

void TFormCuts::done(int result) {
  if (busy_) {
    closePending_ = true;
    pendingResult_ = result;
    return;
  }
  host_.StopExchange();  // no tick may reach the dialog once it is gone
  QDialog::done(result);
}

void TFormCuts::EndHandler() {
  busy_ = false;
  if (!closePending_) return;
  closePending_ = false;
  host_.StopExchange();
  // Closed from the event loop, after the handler that asked for it has returned.
  QMetaObject::invokeMethod(
      this, [this, result = pendingResult_] { done(result); }, Qt::QueuedConnection);
}

}  // namespace k5861
