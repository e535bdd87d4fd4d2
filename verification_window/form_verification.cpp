/*
 * Lets the operator type reference values into a table of channels, runs a verification of them
 * and shows, calibrates and saves the result. A measuring run turns the filled rows into points of
 * a new Record, hands it to the runner and gets it back in RunFinished, which keeps it in record_
 * and paints it into the table. Calibration and saving then work from record_, so it must match
 * what the table shows: a changed reference, an added or removed row or another kind of instrument
 * drops it through ClearResults. pointRows_ ties each point of the record to its table row, and
 * filling_ marks changes the code makes itself, so that they are not taken for the operator's.
 */
#include "verification_window/form_verification.h"

#include <QCloseEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "dialogs/calibr.h"
#include "link/kinds.h"
#include "link/number_text.h"
#include "link/texts.h"
#include "ui/language.h"
#include "ui/message_box.h"
#include "ui/number_parsing.h"
#include "ui/scaling.h"
#include "verification/protocol.h"
#include "verification_window/protocol_pdf.h"
#include "verification_window/verification_runner.h"

namespace k5861 {
namespace {

constexpr int kWidth = 980;  // design pixels, scaled like every window
constexpr int kHeight = 520;
const QColor kPassColour(0xC8, 0xF0, 0xC8);
const QColor kFailColour(0xF4, 0xC0, 0xC0);

using verification::Measurement;
using verification::Stage;

QString Core(std::string_view text) { return ui::CoreText(text); }

// "Ua" with its unit: "Ua, V".
QString ChannelCaption(std::uint8_t kind, const std::string& channel) {
  // The item is looked up only for its unit; a channel the kind does not have, or one without a
  // unit, is shown by its bare name.
  const PollItem* item = FindChannel(kind, channel);
  const QString name = QString::fromStdString(channel);
  return item != nullptr && !item->unit.empty() ? name + QStringLiteral(", ") + ui::Text(item->unit)
                                                : name;
}

// "230 V"
QString ReferenceText(std::uint8_t kind, const verification::Point& point) {
  const PollItem* item = FindChannel(kind, point.channel);
  QString text = ui::Text(NumberText(point.reference));
  if (item != nullptr && !item->unit.empty()) text += u' ' + ui::Text(item->unit);
  return text;
}

}  // namespace

// The runner is made and connected before the layout, but its signals use widgets that BuildLayout
// creates, so no run may start before the constructor is through. UpdateButtons comes last because
// it touches the buttons and the table.
TFormVerification::TFormVerification(VerificationHost host, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(std::move(host)) {
  setObjectName(QStringLiteral("FormVerification"));
  // Closing this window does not count as closing the application's last window.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(tr("Поверка"));
  setFont(ui::DesignFont());
  runner_ = new VerificationRunner(this);
  connect(runner_, &VerificationRunner::progress, this, [this](int done, int total) {
    // A total of 0 becomes 1, since a QProgressBar whose minimum and maximum are both 0 shows an
    // endless busy bar instead of a value.
    ProgressRun->setMaximum(total > 0 ? total : 1);
    ProgressRun->setValue(done);
  });
  // The kind and the failure travel through the signal as plain ints and are turned back into
  // their enums here. The event's bytes point into the signal's array, so the host's hook must
  // copy what it wants to keep after it returns.
  connect(runner_, &VerificationRunner::traffic, this,
          [this](int kind, int failure, const QByteArray& bytes) {
            if (!host_.traffic) return;
            TrafficEvent event;
            event.kind = static_cast<TrafficEvent::Kind>(kind);
            event.failure = static_cast<ReplyFailure>(failure);
            event.bytes = reinterpret_cast<const std::uint8_t*>(bytes.constData());
            event.count = static_cast<int>(bytes.size());
            host_.traffic(event);
          });
  connect(runner_, &VerificationRunner::finished, this, &TFormVerification::RunFinished);
  BuildLayout();
  UpdateButtons();
}

TFormVerification::~TFormVerification() {
  // The run ends before the window's members go: nothing of it reaches them afterwards.
  delete runner_;
  // Running() and closeEvent test for null, so a late call of either while the window is being
  // taken down finds no runner instead of a deleted one.
  runner_ = nullptr;
}

// Builds the widgets first and connects the buttons at the end. The header labels must stand in
// the order of the kCol constants, because the rest of the code addresses the cells by those
// numbers.
void TFormVerification::BuildLayout() {
  LabelInstrument = new QLabel(this);
  LabelInstrument->setObjectName(QStringLiteral("LabelInstrument"));

  TablePoints = new QTableWidget(0, kColumnCount, this);
  TablePoints->setObjectName(QStringLiteral("TablePoints"));
  // The line break puts the stage above the figure's name, so the three columns of a stage read as
  // a group.
  const QString found = Core(K5861_TEXT("Core", "До калибровки")) + u'\n';
  const QString left = Core(K5861_TEXT("Core", "После калибровки")) + u'\n';
  const QString mean = Core(K5861_TEXT("Core", "Среднее"));
  const QString error = Core(K5861_TEXT("Core", "Погрешность, %"));
  const QString result = Core(K5861_TEXT("Core", "Результат"));
  TablePoints->setHorizontalHeaderLabels(
      {Core(K5861_TEXT("Core", "Канал")), Core(K5861_TEXT("Core", "Эталонное значение")),
       found + mean, found + error, found + result, Core(K5861_TEXT("Core", "Калибровка")),
       left + mean, left + error, left + result});
  TablePoints->horizontalHeaderItem(kColReference)
      ->setToolTip(tr("Значение, подаваемое на вход прибора; строка без значения не поверяется"));
  TablePoints->setSelectionBehavior(QAbstractItemView::SelectRows);
  TablePoints->setSelectionMode(QAbstractItemView::SingleSelection);
  TablePoints->verticalHeader()->setVisible(false);
  TablePoints->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  TablePoints->horizontalHeader()->setStretchLastSection(true);
  // cellChanged also fires for texts and colours set by code. Only a reference the operator edits,
  // or one set through SetReference, makes the results out of date; filling_ keeps rows under
  // construction from clearing them.
  connect(TablePoints, &QTableWidget::cellChanged, this, [this](int, int column) {
    if (!filling_ && column == kColReference) ClearResults();
  });

  ButtonAddPoint = new QPushButton(tr("Добавить точку"), this);
  ButtonAddPoint->setObjectName(QStringLiteral("ButtonAddPoint"));
  ButtonAddPoint->setToolTip(tr("Ещё одна точка того же канала, что в выбранной строке"));
  ButtonRemovePoint = new QPushButton(tr("Убрать точку"), this);
  ButtonRemovePoint->setObjectName(QStringLiteral("ButtonRemovePoint"));

  SpinEditSamples = new QSpinBox(this);
  SpinEditSamples->setObjectName(QStringLiteral("SpinEditSamples"));
  // At least one sample: a point with none would have no figures and could never pass.
  SpinEditSamples->setRange(1, verification::kMaxSamples);
  SpinEditSamples->setValue(verification::kDefaultSamples);
  EditTolerance = new QDoubleSpinBox(this);
  EditTolerance->setObjectName(QStringLiteral("EditTolerance"));
  // A tolerance of 0 is allowed and passes only a mean equal to the reference, apart from the
  // rounding margin in Summarise.
  EditTolerance->setRange(0.0, 100.0);
  EditTolerance->setDecimals(3);
  EditTolerance->setSingleStep(0.1);
  EditTolerance->setValue(verification::kDefaultTolerancePercent);
  EditOperator = new QLineEdit(this);
  EditOperator->setObjectName(QStringLiteral("EditOperator"));
  EditReferenceStandard = new QLineEdit(this);
  EditReferenceStandard->setObjectName(QStringLiteral("EditReferenceStandard"));
  EditReferenceStandard->setToolTip(tr("Средство поверки: тип, номер, свидетельство"));
  EditSerial = new QLineEdit(this);
  EditSerial->setObjectName(QStringLiteral("EditSerial"));

  ButtonMeasure = new QPushButton(tr("Измерить"), this);
  ButtonMeasure->setObjectName(QStringLiteral("ButtonMeasure"));
  ButtonMeasure->setToolTip(tr("Прочитать каждую точку при поданном эталоне (до калибровки)"));
  ButtonCalibrate = new QPushButton(tr("Калибровать"), this);
  ButtonCalibrate->setObjectName(QStringLiteral("ButtonCalibrate"));
  ButtonCalibrate->setToolTip(
      tr("Откалибровать каналы негодных точек и прочитать все точки снова (после калибровки)"));
  ButtonStop = new QPushButton(tr("Стоп"), this);
  ButtonStop->setObjectName(QStringLiteral("ButtonStop"));
  ButtonSave = new QPushButton(tr("Сохранить протокол"), this);
  ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
  ButtonSave->setToolTip(tr("Протокол в PDF или HTML, запись в JSON"));
  ProgressRun = new QProgressBar(this);
  ProgressRun->setObjectName(QStringLiteral("ProgressRun"));
  ProgressRun->setRange(0, 1);
  ProgressRun->setValue(0);
  LabelState = new QLabel(this);
  LabelState->setObjectName(QStringLiteral("LabelState"));
  LabelState->setWordWrap(true);

  auto* pointButtons = new QHBoxLayout;
  pointButtons->addWidget(ButtonAddPoint);
  pointButtons->addWidget(ButtonRemovePoint);
  pointButtons->addStretch(1);
  // The run's options and the operator's fields in two rows beside each other, so that the
  // table keeps the height.
  auto* fields = new QGridLayout;
  // Each field takes two grid columns, the caption in 2 * column and the edit in the one after it.
  // With column 1 and span 2 the caption is in grid column 2 and the edit covers 2 * 2 - 1 = 3
  // columns, 3 to 5, so it ends flush with the third field of the row above.
  const auto field = [this, fields](int row, int column, std::string_view label, QWidget* edit,
                                    int span = 1) {
    auto* caption = new QLabel(Core(label), this);
    caption->setBuddy(edit);
    fields->addWidget(caption, row, 2 * column);
    fields->addWidget(edit, row, 2 * column + 1, 1, 2 * span - 1);
  };
  field(0, 0, K5861_TEXT("Core", "Отсчётов в точке"), SpinEditSamples);
  field(0, 1, K5861_TEXT("Core", "Допуск, %"), EditTolerance);
  field(0, 2, K5861_TEXT("Core", "Заводской номер"), EditSerial);
  field(1, 0, K5861_TEXT("Core", "Поверитель"), EditOperator);
  field(1, 1, K5861_TEXT("Core", "Эталон"), EditReferenceStandard, 2);
  // The odd columns hold the edits; they share the spare width while the captions keep their own.
  for (const int column : {1, 3, 5}) fields->setColumnStretch(column, 1);
  auto* runButtons = new QHBoxLayout;
  runButtons->addWidget(ButtonMeasure);
  runButtons->addWidget(ButtonCalibrate);
  runButtons->addWidget(ButtonStop);
  runButtons->addWidget(ProgressRun, 1);
  runButtons->addWidget(ButtonSave);
  auto* column = new QVBoxLayout(this);
  column->addWidget(LabelInstrument);
  column->addWidget(TablePoints, 1);
  column->addLayout(pointButtons);
  column->addLayout(fields);
  column->addLayout(runButtons);
  column->addWidget(LabelState);
  resize(ui::Scaled(kWidth), ui::Scaled(kHeight));

  // The new row goes to the bottom of the table with the channel of the selected one, which is how
  // a channel gets several points. AddRow keeps cellChanged quiet, so the results are cleared here
  // by hand.
  connect(ButtonAddPoint, &QPushButton::clicked, this, [this]() {
    const int row = TablePoints->currentRow();
    if (row < 0 || TablePoints->item(row, kColChannel) == nullptr) return;
    AddRow(TablePoints->item(row, kColChannel)->data(Qt::UserRole).toString());
    ClearResults();
  });
  connect(ButtonRemovePoint, &QPushButton::clicked, this, [this]() {
    const int row = TablePoints->currentRow();
    if (row < 0) return;
    // Removing a row shifts the ones below it and does not fire cellChanged. The row numbers in
    // pointRows_ no longer hold then, so the record that relies on them must go too.
    TablePoints->removeRow(row);
    ClearResults();
  });
  connect(ButtonMeasure, &QPushButton::clicked, this, &TFormVerification::ButtonMeasureClick);
  connect(ButtonCalibrate, &QPushButton::clicked, this, &TFormVerification::ButtonCalibrateClick);
  connect(ButtonStop, &QPushButton::clicked, this, &TFormVerification::ButtonStopClick);
  connect(ButtonSave, &QPushButton::clicked, this, &TFormVerification::ButtonSaveClick);
}

void TFormVerification::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Each of the host's hooks may be left empty; a missing one counts as 0, an empty name or a port
  // that is not busy.
  const std::uint8_t kind = host_.kind ? host_.kind() : 0;
  // The table is rebuilt only for another known kind, so references already typed survive closing
  // and reopening the window. During a run it stays as it is, because the run's results go back to
  // its rows.
  if (!Running() && kind != 0 && kind != tableKind_) ShowKind(kind);
  ShowInstrument();
}

void TFormVerification::closeEvent(QCloseEvent* event) {
  if (runner_ != nullptr) runner_->Stop();
  QWidget::closeEvent(event);
}

// The kind's name comes from the table, the version, address and rate from the last record or,
// without one, from the main window. It must therefore be called after record_ or tableKind_ has
// changed.
void TFormVerification::ShowInstrument() {
  const KindInfo* info = FindKind(tableKind_);
  if (info == nullptr) {
    LabelInstrument->setText(
        tr("Прибор не опознан: «Старт» в главном окне или «Измерить» здесь опознает его"));
    return;
  }
  // The instrument of the last run, else the main window's, as its status line names it.
  verification::InstrumentInfo shown;
  if (record_) {
    shown = record_->instrument;
  } else {
    shown.version = host_.version ? host_.version() : 0;
    shown.address = host_.address ? host_.address() : 0;
    shown.baud = host_.baudRate ? host_.baudRate() : 0;
  }
  LabelInstrument->setText(tr("%1; адрес %2, %3 бод")
                               .arg(Core(info->statusText) + QString::number(shown.version))
                               .arg(shown.address)
                               .arg(shown.baud));
}

// Replaces the table with one row for each channel of the kind, dropping the typed references and
// the record. tableKind_ has to be set before the rows are added, since AddRow takes the units
// from it; an unknown kind is stored as 0, which means that no instrument is identified.
void TFormVerification::ShowKind(std::uint8_t kind) {
  filling_ = true;
  TablePoints->setRowCount(0);
  tableKind_ = IsKnownKind(kind) ? kind : 0;
  for (const std::string_view channel : verification::ChannelNames(tableKind_))
    AddRow(QString::fromUtf8(channel.data(), static_cast<qsizetype>(channel.size())));
  filling_ = false;
  // Called with record_ possibly still set, so it must come before ShowInstrument, which would
  // otherwise show the instrument of the dropped record.
  ClearResults();
  ShowInstrument();
}

void TFormVerification::AddRow(const QString& channel, const QString& reference) {
  // The flag is put back to what it was rather than to false, because ShowKind calls this in a
  // loop with the flag already up.
  const bool filling = filling_;
  filling_ = true;
  const int row = TablePoints->rowCount();
  TablePoints->insertRow(row);
  for (int column = 0; column < kColumnCount; ++column) {
    auto* item = new QTableWidgetItem;
    // Only the reference can be typed in; every other cell belongs to the program.
    if (column != kColReference) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    TablePoints->setItem(row, column, item);
  }
  QTableWidgetItem* name = TablePoints->item(row, kColChannel);
  name->setText(ChannelCaption(tableKind_, channel.toStdString()));
  // The caption may carry a unit ("Ua, V"), so the bare channel name is kept beside it as data.
  // The points and the button that adds one read it from there, since FindChannel knows the
  // channel by that name.
  name->setData(Qt::UserRole, channel);
  TablePoints->item(row, kColReference)->setText(reference);
  filling_ = filling;
}

void TFormVerification::SetReference(int row, const QString& reference) {
  // filling_ is not raised here, so a changed value clears the results just as typing it would.
  if (QTableWidgetItem* item = TablePoints->item(row, kColReference)) item->setText(reference);
}

bool TFormVerification::Running() const { return runner_ != nullptr && runner_->Running(); }

// Collects the rows that have a reference and notes the row of each in pointRows_. With values in
// rows 0 and 3 only, pointRows_ is {0, 3} and the record's second point is later shown in row 3.
// Returns nothing, with the reason in LabelState, when a value cannot be used or no row has one.
std::optional<std::vector<verification::Point>> TFormVerification::PointsFromTable() {
  std::vector<verification::Point> points;
  pointRows_.clear();
  for (int row = 0; row < TablePoints->rowCount(); ++row) {
    const QString text = TablePoints->item(row, kColReference)->text().trimmed();
    if (text.isEmpty()) continue;
    double value = 0.0;
    try {
      value = ui::TextToFloat(text);
    } catch (const OperatorError&) {
      // Text that is no number is turned into 0, so one check below refuses it together with a
      // real zero, of which no error in percent could be taken.
      value = 0.0;
    }
    if (value == 0.0 || !std::isfinite(value)) {
      LabelState->setText(
          tr("Строка %1: эталонное значение «%2» — не число или ноль").arg(row + 1).arg(text));
      TablePoints->setCurrentCell(row, kColReference);
      return std::nullopt;
    }
    points.push_back(
        {TablePoints->item(row, kColChannel)->data(Qt::UserRole).toString().toStdString(), value});
    pointRows_.push_back(row);
  }
  if (points.empty()) {
    LabelState->setText(tr("Впишите эталонное значение хотя бы одной точки"));
    return std::nullopt;
  }
  return points;
}

// Starts a reading as found from what the window holds now. While no kind is known the table is
// not read and the record goes out without points; the run then serves to identify the instrument,
// and RunFinished builds the table from the kind it found.
void TFormVerification::ButtonMeasureClick() {
  if (Running()) return;
  if (host_.portBusy && host_.portBusy()) {
    LabelState->setText(tr("Порт занят опросом главного окна или диалогом: нажмите «Стоп» там"));
    return;
  }
  std::optional<std::vector<verification::Point>> points;
  if (tableKind_ != 0) {
    points = PointsFromTable();
    if (!points) return;
  }
  verification::Record record;
  // Of the instrument only the address is known for certain here; the other members keep their
  // defaults.
  record.instrument.address = host_.address ? host_.address() : 0;
  record.fields.name = EditOperator->text().toStdString();
  record.fields.referenceStandard = EditReferenceStandard->text().toStdString();
  record.fields.serial = EditSerial->text().toStdString();
  record.options.samples = SpinEditSamples->value();
  record.options.tolerancePercent = EditTolerance->value();
  record.started = std::chrono::system_clock::now();
  if (points)
    for (const verification::Point& point : *points) record.points.emplace_back(point);
  // The old results go only after the references have been accepted. pointRows_ is left alone by
  // this, as it already describes the new run.
  ClearResults();
  StartRun(static_cast<int>(VerificationRunner::Task::Measure), std::move(record));
}

// Calibrates from the record on screen, not from the edits: the samples, tolerance and operator's
// fields stay those of the measurement, even if the boxes have been changed since.
void TFormVerification::ButtonCalibrateClick() {
  if (Running() || !record_) return;
  if (host_.portBusy && host_.portBusy()) {
    LabelState->setText(tr("Порт занят опросом главного окна или диалогом: нажмите «Стоп» там"));
    return;
  }
  // Calibration is open only to an instrument measured at address 0; for any other the refusal box
  // of the calibration dialog is shown and nothing is sent.
  if (record_->instrument.address != 0) {
    ui::ShowBox(this, TFormCalibr::RefusedBox(record_->instrument.address));
    return;
  }
  // The run gets a copy, so the readings as found stay in record_ if it ends without a result.
  StartRun(static_cast<int>(VerificationRunner::Task::Calibrate), *record_);
}

void TFormVerification::StartRun(int task, verification::Record record) {
  LinkHooks hooks = hooks_;
  // The port name and the rate are read once and captured by value, so a change of settings in the
  // main window cannot reach a run under way.
  const std::string port = host_.portName ? host_.portName() : std::string();
  const int baud = host_.baudRate ? host_.baudRate() : 0;
  hooks.portName = [port]() { return port; };
  hooks.baudRate = [baud]() { return baud; };
  VerificationRunner::Questions questions;
  questions.applyReference = [this](const verification::Point& point, Stage stage) {
    return ApplyReference(point, stage);
  };
  questions.confirmCalibration = [this]() { return ConfirmCalibration(); };
  ProgressRun->setRange(0, 1);
  ProgressRun->setValue(0);
  LabelState->setText(tr("Идёт поверка…"));
  runner_->Start(static_cast<VerificationRunner::Task>(task), std::move(hooks), std::move(record),
                 tableKind_, std::move(questions));
  // Must follow Start, because the buttons are set by what Running() says.
  UpdateButtons();
}

// Asks for the reference of one point and returns true only for a Yes. After a No the core marks
// the run as stopped and leaves the remaining points unread or uncalibrated.
bool TFormVerification::ApplyReference(const verification::Point& point, Stage stage) {
  const QString applied = ReferenceText(tableKind_, point);
  const QString channel = QString::fromStdString(point.channel);
  QString text;
  switch (stage) {
    case Stage::AsFound:
      text = tr("До калибровки: подайте %1 на вход %2.\r\nИзмерить?").arg(applied, channel);
      break;
    case Stage::Calibration:
      text = tr("Калибровка: подайте %1 на вход %2.\r\nКалибровать?").arg(applied, channel);
      break;
    case Stage::AsLeft:
      text = tr("После калибровки: подайте %1 на вход %2.\r\nИзмерить?").arg(applied, channel);
      break;
  }
  return ui::ShowBox(this, ui::BoxRequest{tr("Поверка"), text, ui::BoxIcon::None,
                                          ui::BoxButtons::YesNo}) == ui::BoxAnswer::Yes;
}

bool TFormVerification::ConfirmCalibration() {
  return ui::ShowBox(this, TFormCalibr::WarningBox()) == ui::BoxAnswer::Yes;
}

void TFormVerification::ButtonStopClick() { runner_->Stop(); }

void TFormVerification::RunFinished() {
  using Outcome = VerificationRunner::Outcome;
  ProgressRun->setValue(ProgressRun->maximum());
  switch (runner_->LastOutcome()) {
    case Outcome::PortError:
      // An error of several lines is joined with semicolons to read as one sentence in the label.
      LabelState->setText(runner_->Error().replace(u'\n', QStringLiteral("; ")));
      break;
    case Outcome::Silent:
      LabelState->setText(tr("Прибор по адресу %1 не отвечает; ничего не измерено")
                              .arg(runner_->Result().instrument.address));
      break;
    case Outcome::OtherKind: {
      // Has to be noted before ShowKind overwrites tableKind_: it tells a wrong instrument for the
      // filled table from a first identification, and the two get different messages.
      const bool hadTable = tableKind_ != 0;
      ShowKind(runner_->FoundKind());
      LabelState->setText(hadTable ? tr("Ответил прибор другого вида; ничего не измерено. "
                                        "Впишите эталонные значения его точек")
                                   : tr("Прибор опознан. Впишите эталонные значения точек и "
                                        "нажмите «Измерить»"));
      break;
    }
    case Outcome::Done:
      // Comes before ShowRecord and ShowInstrument, which both read record_.
      record_ = runner_->Result();
      ShowRecord();
      ShowInstrument();
      LabelState->setText(ui::Text(verification::VerdictText(*record_)));
      break;
  }
  UpdateButtons();
  emit runFinished();
}

// Drops the record and blanks every column from the first result on, leaving channels and
// references. UpdateButtons then turns off calibrating and saving, as both need a record.
void TFormVerification::ClearResults() {
  record_.reset();
  const bool filling = filling_;
  filling_ = true;
  for (int row = 0; row < TablePoints->rowCount(); ++row)
    for (int column = kColFoundMean; column < kColumnCount; ++column)
      if (QTableWidgetItem* item = TablePoints->item(row, column)) {
        item->setText(QString());
        item->setBackground(QBrush());
      }
  filling_ = filling;
  UpdateButtons();
}

void TFormVerification::ShowRecord() {
  if (!record_) return;
  filling_ = true;
  // Fills three neighbouring cells, mean, error and result, starting at firstColumn, so these
  // columns must stay side by side in this order for both stages.
  const auto show = [this](int row, int firstColumn, const std::optional<Measurement>& m) {
    QTableWidgetItem* mean = TablePoints->item(row, firstColumn);
    QTableWidgetItem* error = TablePoints->item(row, firstColumn + 1);
    QTableWidgetItem* result = TablePoints->item(row, firstColumn + 2);
    const bool figures = m && m->figures;
    mean->setText(figures ? QString::number(m->figures->mean, 'f', 3) : QString());
    error->setText(figures ? QString::asprintf("%+.3f", m->figures->errorPercent) : QString());
    result->setText(ui::Text(verification::ResultText(m)));
    // A point the run did not reach has no colour. One that was read but lacks some samples has no
    // figures, does not pass and gets the colour of a failure.
    const QBrush colour = !m ? QBrush() : m->Passed() ? QBrush(kPassColour) : QBrush(kFailColour);
    for (QTableWidgetItem* item : {mean, error, result}) item->setBackground(colour);
  };
  // Point i of the record belongs to row pointRows_[i]; rows without a reference were not part of
  // the run and stay blank.
  for (std::size_t i = 0; i < record_->points.size() && i < pointRows_.size(); ++i) {
    const verification::PointResult& p = record_->points[i];
    const int row = pointRows_[i];
    show(row, kColFoundMean, p.asFound);
    TablePoints->item(row, kColCalibration)
        ->setText(ui::Text(verification::CalibrationText(p.calibration)));
    if (record_->calibrated) {
      show(row, kColLeftMean, p.asLeft);
    } else {
      // Without a calibration the cells are emptied instead of passed to show, which would write
      // the text for a reading not taken beside every point.
      for (int column = kColLeftMean; column < kColumnCount; ++column) {
        TablePoints->item(row, column)->setText(QString());
        TablePoints->item(row, column)->setBackground(QBrush());
      }
    }
  }
  filling_ = false;
}

// Calibrating is offered when at least one point was measured in full, failed and is of a channel
// the kind can calibrate, the same test CalibrateFailed makes. With 230 applied, a mean of 232 and
// a tolerance of 0.5 % the error is +0.870 %, so such a point counts; a point with missing samples
// does not. A record that ended in silence is left out, since the core would send nothing for it.
void TFormVerification::UpdateButtons() {
  const bool running = Running();
  bool calibratable = false;
  if (record_ && !record_->silent)
    for (const verification::PointResult& p : record_->points)
      if (p.asFound && p.asFound->Measured() && !p.asFound->Passed() &&
          !verification::CalibrationFor(record_->instrument.kind, record_->instrument.version,
                                        p.point.channel, p.point.reference)
               .empty())
        calibratable = true;
  ButtonMeasure->setEnabled(!running);
  ButtonCalibrate->setEnabled(!running && calibratable);
  ButtonStop->setEnabled(running);
  ButtonSave->setEnabled(!running && record_.has_value());
  // The rows and their references are locked during a run, so that pointRows_ still fits the table
  // when the result arrives.
  ButtonAddPoint->setEnabled(!running);
  ButtonRemovePoint->setEnabled(!running);
  TablePoints->setEditTriggers(running ? QAbstractItemView::NoEditTriggers
                                       : QAbstractItemView::AllEditTriggers);
}

void TFormVerification::ButtonSaveClick() {
  if (!record_) return;
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Сохранить протокол"), QString(),
      tr("Протокол PDF (*.pdf);;Протокол HTML (*.html *.htm);;Запись JSON (*.json)"));
  if (!path.isEmpty()) SaveProtocol(path);
}

// The format follows from the ending of the name, in either case of letters, not from the filter
// chosen in the dialog. Returns false without a message when there is no record, and after an
// error box when the file cannot be written.
bool TFormVerification::SaveProtocol(const QString& path) {
  if (!record_) return false;
  const QString suffix = QFileInfo(path).suffix().toLower();
  bool written = false;
  QString reason;
  if (suffix == QStringLiteral("pdf")) {
    written = WriteProtocolPdf(path, verification::ProtocolHtml(*record_), &reason);
  } else if (suffix == QStringLiteral("html") || suffix == QStringLiteral("htm") ||
             suffix == QStringLiteral("json")) {
    // Through QFile, which takes the name as the system spells it (any letters on Windows too).
    const std::string text = suffix == QStringLiteral("json")
                                 ? verification::RecordJson(*record_)
                                 : verification::ProtocolHtml(*record_);
    QFile file(path);
    // Counts as written only when every byte was taken and the flush went through, because QFile
    // buffers and a full disk may show only then. The old content is already gone once the file
    // has been opened, whatever happens after that.
    written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
              file.write(text.data(), static_cast<qint64>(text.size())) ==
                  static_cast<qint64>(text.size()) &&
              file.flush();
    if (!written) reason = file.errorString();
  } else {
    reason = tr("имя файла должно кончаться на .pdf, .html или .json");
  }
  if (!written) {
    ui::ShowOperatorError(this, tr("Протокол не записан в %1: %2").arg(path, reason));
    return false;
  }
  LabelState->setText(tr("Протокол записан: %1").arg(QDir::toNativeSeparators(path)));
  return true;
}

}  // namespace k5861
