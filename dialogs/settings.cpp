#include "dialogs/settings.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "link/baud.h"
#include "link/commands.h"
#include "link/frame.h"
#include "link/kinds.h"
#include "main/form_main.h"
#include "main/ui_services.h"

namespace k5861 {

// --- Shared by the service dialogs. ---

std::optional<QString> TypedCharacters(const QKeyEvent& event) {
  const int key = event.key();
  const Qt::KeyboardModifiers mods = event.modifiers();
  const bool ctrl = mods.testFlag(Qt::ControlModifier);
  const bool alt = mods.testFlag(Qt::AltModifier);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:  // the default button's key
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
      return std::nullopt;
    case Qt::Key_Escape:
      return QString(QChar(27));
    case Qt::Key_Backspace:
      return QString(QChar(ctrl ? 127 : 8));
    default:
      break;
  }
  if (ctrl && !alt) {
    // Ctrl with a letter types a control character whatever the platform puts in text().
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(key - Qt::Key_A + 1));
    if (key == Qt::Key_At || (key >= Qt::Key_BracketLeft && key <= Qt::Key_Underscore))
      return QString(QChar(key - Qt::Key_At));
    return std::nullopt;
  }
  if (alt && !ctrl) return std::nullopt;  // accelerators type nothing
  if (event.text().isEmpty()) return std::nullopt;
  return event.text();
}

bool KeyFilterAdmits(QChar c) {
  return c == QChar(8) || c == u'+' || c == u',' || c == u'-' || (c >= u'0' && c <= u'9') ||
         c == u'E' || c == u'e';
}

NumericKeyFilter::NumericKeyFilter(QWidget* boxParent)
    : QObject(boxParent), boxParent_(boxParent) {}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const std::optional<QString> typed = TypedCharacters(*static_cast<QKeyEvent*>(event));
  if (!typed) return false;
  if (std::all_of(typed->begin(), typed->end(), KeyFilterAdmits)) return false;
  ui::ShowBox(boxParent_, ui::BoxRequest{QString::fromUtf8(kKeyFilterCaption),
                                         QString::fromUtf8(kKeyFilterText), ui::BoxIcon::None,
                                         ui::BoxButtons::Ok});
  return true;  // dropped: the edit keeps its text
}

ServiceDialog::ServiceDialog(TFormMain* mainWindow, int designWidth, int designHeight)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      mainWindow_(mainWindow) {
  setFont(ui::DesignFont());
  setFixedSize(ui::Scaled(designWidth), ui::Scaled(designHeight));
}

void ServiceDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();  // the dialog has no cancel key
    return;
  }
  QDialog::keyPressEvent(event);
}


void WritePause(TFormMain& mainWindow) {
  const auto ms = static_cast<int>(kWritePause.count());
  if (const auto& sleep = mainWindow.link.Hooks().sleepMs)
    sleep(ms);
  else
    std::this_thread::sleep_for(kWritePause);
}

ValueCheck CheckValueText(const QString& text) {
  ValueCheck check;
  double value = 0;
  try {
    value = ui::TextToFloat(text);
  } catch (const OperatorError& error) {
    check.error = QString::fromUtf8(error.what());
    return check;
  }
  if (!ValueEncodable(value)) {
    check.error = QStringLiteral("Значение '%1' вне допустимого диапазона").arg(text);
    return check;
  }
  check.value = value;
  return check;
}

void ReportBadValue(QWidget* dialog, QLineEdit* edit, const QString& error) {
  ui::ShowOperatorError(dialog, error);
  edit->setFocus(Qt::OtherFocusReason);
}

// --- The settings dialog. ---

namespace {

constexpr std::uint8_t kNotSent = 0;

// Which input controls a kind shows (the labels always stay): the fields it keeps; every field
// for an unknown kind, to which nothing is sent.
struct FieldsShown {
  bool baud, max, min, kt, kn;
};

FieldsShown FieldsShownFor(std::uint8_t letter, std::uint8_t version) {
  const KindInfo* kind = FindKind(letter);
  if (kind == nullptr) return {true, true, true, true, true};
  const SettingCommands& c = kind->settings;
  // Single-channel instruments of version 0 keep their rate.
  return {!kind->baudNeedsVersion || version != 0, c.max != kNotSent, c.min != kNotSent,
          c.kt != kNotSent, c.kn != kNotSent};
}

}  // namespace

TFormSettings::TFormSettings(TFormMain* mainWindow) : ServiceDialog(mainWindow, 522, 247) {
  setObjectName(QStringLiteral("FormSettings"));
  setWindowTitle(QStringLiteral("Изменение установок прибора"));
  BuildLayout();
  FormCreate();
}

void TFormSettings::BuildLayout() {
  // Created in the tab order: "OK", "Выход", then the fields top to bottom.
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
  ui::Place(ButtonOK, 57, 192, 104, 33);
  ButtonOK->setDefault(true);
  ButtonCansel = new QPushButton(QStringLiteral("Выход"), this);
  ButtonCansel->setObjectName(QStringLiteral("ButtonCansel"));
  ui::Place(ButtonCansel, 201, 192, 96, 33);

  SpinEditNewAddr = new QSpinBox(this);
  SpinEditNewAddr->setObjectName(QStringLiteral("SpinEditNewAddr"));
  ui::Place(SpinEditNewAddr, 352, 16, 145, 26);
  SpinEditNewAddr->setRange(0, 255);
  if (auto* text = SpinEditNewAddr->findChild<QLineEdit*>()) text->setMaxLength(3);
  SpinEditNewAddr->setToolTip(QStringLiteral("Новый адрес прибора"));

  ComboBoxBaudRate = new QComboBox(this);
  ComboBoxBaudRate->setObjectName(QStringLiteral("ComboBoxBaudRate"));
  ui::Place(ComboBoxBaudRate, 352, 41, 145, 22);
  for (int baud : kBaudRates) ComboBoxBaudRate->addItem(QString::number(baud));
  ComboBoxBaudRate->setToolTip(QStringLiteral("Новая скорость обмена"));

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

  const auto makeLabel = [this](const char* name, const char* text, int left, int top, int width) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setObjectName(QString::fromLatin1(name));
    ui::Place(label, left, top, width, 16);
    return label;
  };
  Label1 = makeLabel("Label1", "Адрес прибора:", 26, 21, 102);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label2 = makeLabel("Label2", "Скорость обмена:", 25, 44, 116);
  Label3 = makeLabel("Label3", "Верхняяя уставка:", 25, 68, 119);
  Label4 = makeLabel("Label4", "Нижняя уставка:", 25, 92, 108);
  Label5 = makeLabel("Label5", "Коэффициент трансформации тока:", 25, 116, 238);
  Label6 = makeLabel("Label6", "Коэффициент трансформации напряжения:", 25, 140, 287);

  auto* filter = new NumericKeyFilter(this);
  for (QLineEdit* edit : {EditMax, EditMin, EditKt, EditKn}) edit->installEventFilter(filter);

  connect(ButtonOK, &QPushButton::clicked, this, &TFormSettings::ButtonOKClick);
  connect(ButtonCansel, &QPushButton::clicked, this, &QDialog::reject);
  // The box's text changes with every keystroke, as well as with the arrows.
  connect(SpinEditNewAddr, &QSpinBox::textChanged, this, &TFormSettings::SpinEditNewAddrChange);
  // Only a selection by the operator: selecting from code is not a change.
  connect(ComboBoxBaudRate, &QComboBox::activated, this, &TFormSettings::ComboBoxBaudRateChange);
  connect(EditMax, &QLineEdit::textChanged, this, &TFormSettings::EditMaxChange);
  connect(EditMin, &QLineEdit::textChanged, this, &TFormSettings::EditMinChange);
  connect(EditKt, &QLineEdit::textChanged, this, &TFormSettings::EditKtChange);
  connect(EditKn, &QLineEdit::textChanged, this, &TFormSettings::EditKnChange);
  ButtonOK->setFocus();
}

void TFormSettings::FormCreate() {
  SettingsChangeMask = 0;
  SettingsInitDone = false;
  SpinEditNewAddr->setValue(mainWindow_->SpinEditAdr->value());
  SettingsInitDone = true;
  ComboBoxBaudRate->setCurrentIndex(mainWindow_->ComboBoxBaudRate->currentIndex());

  const FieldsShown shown = FieldsShownFor(mainWindow_->DeviceKind, mainWindow_->DeviceVersion);
  ComboBoxBaudRate->setVisible(shown.baud);
  EditMax->setVisible(shown.max);
  EditMin->setVisible(shown.min);
  EditKt->setVisible(shown.kt);
  EditKn->setVisible(shown.kn);
}

void TFormSettings::SpinEditNewAddrChange() {
  if (SettingsInitDone) SettingsChangeMask |= kNewAddressBit;
}
void TFormSettings::ComboBoxBaudRateChange() { SettingsChangeMask |= kBaudRateBit; }
void TFormSettings::EditMaxChange() { SettingsChangeMask |= kMaxBit; }
void TFormSettings::EditMinChange() { SettingsChangeMask |= kMinBit; }
void TFormSettings::EditKtChange() { SettingsChangeMask |= kKtBit; }
void TFormSettings::EditKnChange() { SettingsChangeMask |= kKnBit; }

void TFormSettings::ButtonOKClick() {
  bool stay = false;
  // A port that cannot be opened is reported by the guard and ends the dialog like a write.
  ui::Guarded(this, [&] { stay = !WriteChangedFields(); });
  if (!stay) accept();
}

bool TFormSettings::WriteChangedFields() {
  TFormMain& main = *mainWindow_;
  main.OpenPort();  // at the rate the main window shows
  const KindInfo* kind = FindKind(main.DeviceKind);  // nothing is sent to an unknown kind
  if (kind != nullptr) {
    const SettingCommands* commands = &kind->settings;
    // Every value is checked before the first request, so that a bad one leaves the instrument
    // untouched instead of half written, and the operator can mend it without retyping the rest.
    struct ValueWrite {
      QLineEdit* edit;
      std::uint32_t bit;
      std::uint8_t command;
      double value = 0;
    };
    std::vector<ValueWrite> writes;
    for (ValueWrite field :
         {ValueWrite{EditMax, kMaxBit, commands->max}, ValueWrite{EditMin, kMinBit, commands->min},
          ValueWrite{EditKt, kKtBit, commands->kt}, ValueWrite{EditKn, kKnBit, commands->kn}}) {
      if (field.command == kNotSent || (SettingsChangeMask & field.bit) == 0) continue;
      const ValueCheck check = CheckValueText(field.edit->text());
      if (!check.value) {
        main.ClosePort();
        ReportBadValue(this, field.edit, check.error);
        return false;
      }
      field.value = *check.value;
      writes.push_back(field);
    }

    const auto address = [&main] { return static_cast<std::uint8_t>(main.SpinEditAdr->value()); };
    if (SettingsChangeMask & kNewAddressBit) {
      // Sent even when the box was set back to the current address.
      const int newAddress = std::clamp(SpinEditNewAddr->value(), 0, 255);
      main.RequestFrame()[kReqD0] = static_cast<std::uint8_t>(newAddress);
      main.SendRequest(address(), kCmdWriteAddress);  // still the old address
      WritePause(main);
      main.SpinEditAdr->setValue(newAddress);  // its change handler stops the exchange
      main.ClosePort();
      main.OpenPort();
    }
    if (SettingsChangeMask & kBaudRateBit) {
      const int index = ComboBoxBaudRate->currentIndex();
      main.RequestFrame()[kReqD0] = static_cast<std::uint8_t>(index);
      main.SendRequest(address(), kCmdWriteBaudRate);  // still the old rate
      WritePause(main);
      main.ClosePort();
      main.ComboBoxBaudRate->setCurrentIndex(index);
      main.OpenPort();  // now at the new rate
    }
    for (const ValueWrite& write : writes) {
      EncodeValue(write.value, main.RequestFrame());
      main.SendRequest(address(), write.command);
      WritePause(main);
    }
  }
  main.ClosePort();
  return true;
}

}  // namespace k5861
