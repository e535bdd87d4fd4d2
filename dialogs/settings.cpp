/*
 * Collects the operator's edits and sends only the changed ones to the instrument. The constructor
 * builds the controls, then loads the current address and rate; after that each change handler
 * sets its bit in SettingsChangeMask. OK runs WriteChangedFields, which gathers the marked fields
 * into one SettingsChange, has bad or unusual values mended or confirmed, writes them, and lets
 * ReportWritten ask the instrument what it now holds. The port is open during these steps but is
 * closed before a message about the values, so a path that goes on after such a message must open
 * it again.
 */
#include "dialogs/settings.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <array>
#include <tuple>

#include "link/baud.h"
#include "link/commands.h"
#include "link/frame.h"
#include "link/kinds.h"
#include "polling/reading_text.h"
#include "service/identify.h"
#include "service/settings_write.h"
#include "ui/dialog_host.h"
#include "ui/language.h"
#include "ui/message_box.h"
#include "ui/scaling.h"

namespace k5861 {

// --- The settings dialog. ---

namespace {

// Which input controls a kind shows (the labels always stay): the fields it keeps; every field
// for an unknown kind, to which nothing is sent.
struct FieldsShown {
  // FieldsShownFor fills these by position, so a new or moved member must be matched in both of
  // its return lists.
  bool baud, max, min, kt, kn;
};

// A value field is shown when the kind has a command to write it. The rate is hidden only when
// baudNeedsVersion is set and the version is 0; with version 1, or without the flag, it is shown.
FieldsShown FieldsShownFor(std::uint8_t letter, std::uint8_t version) {
  const KindInfo* kind = FindKind(letter);
  if (kind == nullptr) return {true, true, true, true, true};
  const SettingCommands& c = kind->settings;
  // Single-channel instruments of version 0 keep their rate.
  return {!kind->baudNeedsVersion || version != 0, c.max != kNoCommand, c.min != kNoCommand,
          c.kt != kNoCommand, c.kn != kNoCommand};
}

// The address that every instrument takes (the cut record's): an instrument moved there cannot
// be told from the others.
constexpr int kBroadcastAddress = 250;
// A setting is read with the code this much above the one that writes it.
constexpr std::uint8_t kReadBackOffset = 0x10;

}  // namespace

// Judges only the fields present in the change: a lower setpoint entered alone is not compared
// with the upper one stored in the instrument.
QStringList ImplausibleSettings(const service::SettingsChange& change) {
  QStringList lines;
  // The first operand tests that a ratio was given, the second tests its value, so 0 is reported
  // and an absent ratio is passed over.
  if (change.kt && *change.kt <= 0)
    lines << TFormSettings::tr("коэффициент трансформации тока %1 не больше нуля")
                 .arg(QString::number(*change.kt));
  if (change.kn && *change.kn <= 0)
    lines << TFormSettings::tr("коэффициент трансформации напряжения %1 не больше нуля")
                 .arg(QString::number(*change.kn));
  // Lower 5 with upper 3 is reported; equal setpoints are accepted.
  if (change.min && change.max && *change.min > *change.max)
    lines << TFormSettings::tr("нижняя уставка %1 больше верхней %2")
                 .arg(QString::number(*change.min), QString::number(*change.max));
  if (change.newAddress && *change.newAddress == kBroadcastAddress)
    lines << TFormSettings::tr("адрес 250 принимают все приборы линии");
  return lines;
}

// BuildLayout must come first, as FormCreate uses the controls it creates.
TFormSettings::TFormSettings(DialogHost* host) : ServiceDialog(host, 522, 247) {
  setObjectName(QStringLiteral("FormSettings"));
  setWindowTitle(tr("Изменение установок прибора"));
  BuildLayout();
  FormCreate();
}

// Creates and connects the controls. The handlers are live before FormCreate sets the first
// values, which is why the address needs SettingsInitDone.
void TFormSettings::BuildLayout() {
  // Created in the tab order: "OK", "Выход", then the fields top to bottom.
  std::tie(ButtonOK, ButtonCansel) =
      MakeOkCancel(this, {57, 192, 104, 33}, tr("Выход"), {201, 192, 96, 33});

  SpinEditNewAddr = new QSpinBox(this);
  SpinEditNewAddr->setObjectName(QStringLiteral("SpinEditNewAddr"));
  ui::Place(SpinEditNewAddr, 352, 16, 145, 26);
  SpinEditNewAddr->setRange(0, 255);
  // The spin box keeps its text in a child line edit; three characters are enough for 255.
  if (auto* text = SpinEditNewAddr->findChild<QLineEdit*>()) text->setMaxLength(3);
  SpinEditNewAddr->setToolTip(tr("Новый адрес прибора"));

  ComboBoxBaudRate = new QComboBox(this);
  ComboBoxBaudRate->setObjectName(QStringLiteral("ComboBoxBaudRate"));
  ui::Place(ComboBoxBaudRate, 352, 41, 145, 22);
  // The items keep the order of kBaudRates, because the rate is loaded and written as an index,
  // not as the number shown.
  for (int baud : kBaudRates) ComboBoxBaudRate->addItem(QString::number(baud));
  ComboBoxBaudRate->setToolTip(tr("Новая скорость обмена"));

  const auto makeEdit = [this](const char* name, int top) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    ui::Place(edit, 352, top, 145, 24);
    return edit;
  };
  EditMax = makeEdit("EditMax", 64);
  EditMin = makeEdit("EditMin", 89);
  EditKt = makeEdit("EditKt", 112);
  EditKn = makeEdit("EditKn", 137);

  const auto makeLabel = [this](const char* name, const QString& text, int left, int top,
                                int width) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    ui::Place(label, left, top, width, 16);
    return label;
  };
  Label1 = makeLabel("Label1", tr("Адрес прибора:"), 26, 21, 102);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label2 = makeLabel("Label2", tr("Скорость обмена:"), 25, 44, 116);
  Label3 = makeLabel("Label3", tr("Верхняяя уставка:"), 25, 68, 119);
  Label4 = makeLabel("Label4", tr("Нижняя уставка:"), 25, 92, 108);
  Label5 = makeLabel("Label5", tr("Коэффициент трансформации тока:"), 25, 116, 238);
  Label6 = makeLabel("Label6", tr("Коэффициент трансформации напряжения:"), 25, 140, 287);

  // One filter, owned by the dialog as its parent, serves all four value edits.
  auto* filter = new NumericKeyFilter(this);
  for (QLineEdit* edit : {EditMax, EditMin, EditKt, EditKn}) edit->installEventFilter(filter);

  connect(ButtonOK, &QPushButton::clicked, this, &TFormSettings::ButtonOKClick);
  connect(ButtonCansel, &QPushButton::clicked, this, &QDialog::reject);
  // The box's text changes with every keystroke, as well as with the arrows.
  connect(SpinEditNewAddr, &QSpinBox::textChanged, this, &TFormSettings::SpinEditNewAddrChange);
  // Only a selection by the operator: selecting from code is not a change.
  connect(ComboBoxBaudRate, &QComboBox::activated, this, &TFormSettings::ComboBoxBaudRateChange);
  // Unlike the combo box's signal, textChanged also fires when code changes the text, so filling
  // one of these edits later would mark it as changed.
  connect(EditMax, &QLineEdit::textChanged, this, &TFormSettings::EditMaxChange);
  connect(EditMin, &QLineEdit::textChanged, this, &TFormSettings::EditMinChange);
  connect(EditKt, &QLineEdit::textChanged, this, &TFormSettings::EditKtChange);
  connect(EditKn, &QLineEdit::textChanged, this, &TFormSettings::EditKnChange);
  ButtonOK->setFocus();
}

// Loads only the address and the rate. The value edits stay empty, so the operator types a
// setpoint or ratio without seeing the stored one.
void TFormSettings::FormCreate() {
  SettingsChangeMask = 0;
  SettingsInitDone = false;
  SpinEditNewAddr->setValue(host_.Address());
  SettingsInitDone = true;
  ComboBoxBaudRate->setCurrentIndex(host_.BaudIndex());

  // A hidden edit takes no typing, so its bit stays clear and its value is not sent.
  const FieldsShown shown = FieldsShownFor(host_.Kind(), host_.Version());
  ComboBoxBaudRate->setVisible(shown.baud);
  EditMax->setVisible(shown.max);
  EditMin->setVisible(shown.min);
  EditKt->setVisible(shown.kt);
  EditKn->setVisible(shown.kn);
}

// The first setValue arrives here too, for example when the box goes from its initial 0 to address
// 5; the flag keeps that out of the mask.
void TFormSettings::SpinEditNewAddrChange() {
  if (SettingsInitDone) SettingsChangeMask |= kNewAddressBit;
}
void TFormSettings::ComboBoxBaudRateChange() { SettingsChangeMask |= kBaudRateBit; }
void TFormSettings::EditMaxChange() { SettingsChangeMask |= kMaxBit; }
void TFormSettings::EditMinChange() { SettingsChangeMask |= kMinBit; }
void TFormSettings::EditKtChange() { SettingsChangeMask |= kKtBit; }
void TFormSettings::EditKnChange() { SettingsChangeMask |= kKnBit; }

void TFormSettings::ButtonOKClick() {
  // Assigned only when WriteChangedFields returns. If an exception cuts it short, this stays false
  // and the dialog closes.
  bool stay = false;
  // A port that cannot be opened is reported by the guard and ends the dialog like a write.
  ui::Guarded(this, [&] { stay = !WriteChangedFields(); });
  if (!stay) accept();
}

// Gathers, checks, confirms, then sends. The change mask is left alone on every return, so after a
// false the next OK takes the same fields again.
bool TFormSettings::WriteChangedFields() {
  Link& link = host_.HostLink();
  link.OpenPort();  // at the rate the main window shows
  const std::uint8_t kind = host_.Kind();
  service::SettingsChange change;
  // For an unknown kind the change stays empty: nothing is found implausible and no report
  // follows.
  if (IsKnownKind(kind)) {
    // Every value is checked before the first request, so that a bad one leaves the instrument
    // untouched instead of half written, and the operator can mend it without retyping the rest.
    struct ValueEdit {
      QLineEdit* edit;
      std::uint32_t bit;
      service::SettingField field;
      // Refers to a member of the change above, so assigning through it in the loop fills that
      // change directly.
      std::optional<double>& value;
    };
    for (const ValueEdit& field :
         {ValueEdit{EditMax, kMaxBit, service::SettingField::Max, change.max},
          ValueEdit{EditMin, kMinBit, service::SettingField::Min, change.min},
          ValueEdit{EditKt, kKtBit, service::SettingField::Kt, change.kt},
          ValueEdit{EditKn, kKnBit, service::SettingField::Kn, change.kn}}) {
      // Takes a field only if the kind has a command for it and its bit is set. With a mask of
      // 0x0A (rate and lower setpoint), kMinBit 0x08 passes and kMaxBit 0x04 is skipped.
      if (service::SettingCommand(kind, field.field) == kNoCommand ||
          (SettingsChangeMask & field.bit) == 0)
        continue;
      const ValueCheck check = CheckValueText(field.edit->text());
      // The first bad value ends the loop, so the operator is shown one at a time, in the order of
      // the list above.
      if (!check.value) {
        link.ClosePort();
        ReportBadValue(this, field.edit, check.error);
        return false;
      }
      field.value = *check.value;
    }
    // Sent even when the box was set back to the current address.
    if (SettingsChangeMask & kNewAddressBit)
      change.newAddress = static_cast<std::uint8_t>(std::clamp(SpinEditNewAddr->value(), 0, 255));
    if (SettingsChangeMask & kBaudRateBit) change.baudIndex = ComboBoxBaudRate->currentIndex();
  }
  const QStringList implausible = ImplausibleSettings(change);
  if (!implausible.isEmpty()) {
    // The question can wait for the operator indefinitely, so the port is not held meanwhile.
    link.ClosePort();
    const ui::BoxAnswer answer = ui::ShowBox(
        this, ui::BoxRequest{tr("Проверьте значения"),
                             tr("Значения необычны:\r\n- %1\r\nЗаписать их в прибор?")
                                 .arg(implausible.join(QStringLiteral(";\r\n- "))),
                             ui::BoxIcon::Warning, ui::BoxButtons::YesNo, /*noByDefault=*/true});
    // Nothing has been sent yet, so declining leaves the instrument as it was.
    if (answer != ui::BoxAnswer::Yes) return false;
    link.OpenPort();
  }
  // Saved before the write, because afterwards the host's address and rate are taken as the new
  // ones, and the report needs both places.
  const std::uint8_t fromAddress = host_.Address();
  const int fromBaudIndex = host_.BaudIndex();
  service::WriteSettings(link, host_, kind, change);  // the values are known to travel
  if (IsKnownKind(kind)) ReportWritten(change, fromAddress, fromBaudIndex);
  // Closed only after the report, whose read-back uses the same open link.
  link.ClosePort();
  return true;
}

// Works in two stages: after a change of address or rate it first looks for the instrument at its
// new place, and only if it answers are the written values read back one by one.
void TFormSettings::ReportWritten(const service::SettingsChange& change, std::uint8_t fromAddress,
                                  int fromBaudIndex) {
  Link& link = host_.HostLink();
  QStringList parts;
  const std::uint8_t address = host_.Address();
  if (change.newAddress || change.baudIndex) {
    // The hand-over holds when the instrument answers at its new place.
    const bool answers = link.PortOpen() && service::Identify(link, address);
    parts << (answers ? tr("прибор отвечает по адресу %1 на скорости %2")
                      : tr("прибор не отвечает по адресу %1 на скорости %2"))
                 .arg(address)
                 .arg(host_.BaudRate());
    // The host learns of the move only once an answer has confirmed it.
    if (answers)
      host_.InstrumentChanged({fromAddress, fromBaudIndex, address, host_.BaudIndex(), {}});
    // With no answer at the new place, reading the values back would only add more missing
    // replies, so the report ends here.
    if (!answers) {
      host_.ReportWrite(tr("Установки записаны: %1").arg(parts.join(QStringLiteral("; "))));
      return;
    }
  }
  const std::uint8_t kind = host_.Kind();
  struct Item {
    const std::optional<double>& value;
    service::SettingField field;
    const char* caption;
  };
  for (const Item& item :
       {Item{change.max, service::SettingField::Max, QT_TR_NOOP("верхняя уставка")},
        Item{change.min, service::SettingField::Min, QT_TR_NOOP("нижняя уставка")},
        Item{change.kt, service::SettingField::Kt, "Kт"},
        Item{change.kn, service::SettingField::Kn, "Kн"}}) {
    const std::uint8_t command = service::SettingCommand(kind, item.field);
    if (!item.value || command == 0) continue;
    const QString caption =
        item.field == service::SettingField::Kt || item.field == service::SettingField::Kn
            ? ui::SayReadingText(QString::fromUtf8(item.caption))
            : tr(item.caption);
    // A value written with code 0x21, for example, would be read with 0x31. A closed port counts
    // as no answer.
    const bool read = link.PortOpen() &&
                      link.Transact(address, static_cast<std::uint8_t>(command + kReadBackOffset));
    // The number comes from the reply, not from the change, so the operator sees what the
    // instrument really stored.
    parts << (read ? tr("%1 = %2").arg(
                         caption,
                         QString::fromStdString(FormatReadingNumber(DecodeValue(link.ReplyFrame),
                                                                    host_.DecimalSeparator()))
                             .trimmed())
                   : tr("%1: нет ответа").arg(caption));
  }
  // Nothing was moved or read back, so there is nothing to report.
  if (parts.isEmpty()) return;
  host_.ReportWrite(
      tr("Установки записаны, прибор хранит: %1").arg(parts.join(QStringLiteral("; "))));
}

}  // namespace k5861
