#include "main/readings_panel.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <utility>

#include "main/main_text.h"
#include "main/wide_value_tip.h"
#include "readings/cycle_record.h"
#include "ui/language.h"
#include "ui/scaling.h"

namespace k5861 {
namespace {

// The groups as designed: caption and bounds in the client area, in the order of EditGroup.
struct GroupPlace {
  ui::EditGroup group;
  const char* name;
  const char* caption;
  int left;
  int top;
  int width;
  int height;
};

constexpr std::array<GroupPlace, 5> kGroups{{
    {ui::EditGroup::Measurements, "GroupBox1", QT_TRANSLATE_NOOP("k5861::TFormMain", "Измерения"),
     32, 32, 633, 209},
    {ui::EditGroup::Ratios, "GroupBox3",
     QT_TRANSLATE_NOOP("k5861::TFormMain", "Коэффициенты трансформации"), 32, 256, 321, 57},
    {ui::EditGroup::Setpoints, "GroupBox2", QT_TRANSLATE_NOOP("k5861::TFormMain", "Уставки"), 360,
     256, 305, 57},
    {ui::EditGroup::UserText, "GroupBox4",
     QT_TRANSLATE_NOOP("k5861::TFormMain", "Пользовательские данные"), 32, 336, 321, 57},
    {ui::EditGroup::Status, "GroupBox5", QT_TRANSLATE_NOOP("k5861::TFormMain", "Регистр состояния"),
     360, 336, 305, 57},
}};

constexpr bool GroupsInOrder() {
  for (std::size_t i = 0; i < kGroups.size(); ++i)
    if (static_cast<std::size_t>(kGroups[i].group) != i) return false;
  return true;
}
static_assert(GroupsInOrder(), "each group stands at its EditGroup's index");

constexpr int kEditHeight = 24;
constexpr const char* kStaleProperty = "stale";

}  // namespace

ReadingsPanel::ReadingsPanel(QWidget* client, const PollState& poll, CycleCollector& collector,
                             std::function<std::uint8_t()> address)
    : poll_(poll), collector_(collector), address_(std::move(address)) {
  for (const GroupPlace& place : kGroups) {
    auto* group = new QGroupBox(MainText(place.caption), client);
    group->setObjectName(QString::fromLatin1(place.name));
    ui::Place(group, place.left, place.top, place.width, place.height);
    groups_[static_cast<std::size_t>(place.group)] = group;
    // The group's edits, in the order of the table (which is the designed tab order).
    for (const ui::FieldEditPlace& edit : ui::kFieldEdits) {
      if (edit.group != place.group) continue;
      auto* line = new QLineEdit(group);
      line->setObjectName(QString::fromLatin1(edit.name));
      line->setReadOnly(true);
      ui::Place(line, edit.left, edit.top, edit.width, kEditHeight);
      edits_[static_cast<std::size_t>(edit.field)] = line;
    }
  }
}

QGroupBox* ReadingsPanel::Group(ui::EditGroup group) const {
  return groups_[static_cast<std::size_t>(group)];
}

QLineEdit* ReadingsPanel::FieldEdit(Field field) const {
  const auto index = static_cast<std::size_t>(field);
  return index < edits_.size() ? edits_[index] : nullptr;
}

bool ReadingsPanel::FieldStale(Field field) const {
  const QLineEdit* edit = FieldEdit(field);
  return edit != nullptr && edit->property(kStaleProperty).toBool();
}

void ReadingsPanel::SetFieldStale(Field field, bool stale) {
  QLineEdit* edit = FieldEdit(field);
  if (edit == nullptr || edit->property(kStaleProperty).toBool() == stale) return;
  edit->setProperty(kStaleProperty, stale);
  // Greyed as a disabled edit's text, which every style makes readable but plainly not live.
  QPalette palette = edit->palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    palette.setColor(group, QPalette::Text,
                     stale ? palette.color(QPalette::Disabled, QPalette::Text)
                           : QApplication::palette(edit).color(group, QPalette::Text));
  edit->setPalette(palette);
}

void ReadingsPanel::MarkAllStale() {
  for (int i = 0; i < kFieldCount; ++i) SetFieldStale(static_cast<Field>(i), true);
}

void ReadingsPanel::ShowKind(std::uint8_t letter) {
  if (FindKind(letter) == nullptr) return;  // an unknown letter leaves the window as it is
  for (const ui::FieldEditPlace& place : ui::kFieldEdits)
    if (place.withKind) FieldEdit(place.field)->setVisible(KindReadsField(letter, place.field));
}

void ReadingsPanel::ShowField(Field field, const std::string& text) {
  QLineEdit* edit = FieldEdit(field);
  if (edit == nullptr) return;
  const QString shown = ui::SayReadingText(QString::fromStdString(text));
  // Most ticks bring the value the edit already shows: left as it is, it is neither laid out
  // nor painted again, and its tool tip stays right.
  const bool changed = edit->text() != shown;
  if (changed) edit->setText(shown);
  // The status field shows the reply buffer whatever it holds, after the request as well as
  // after its reply: a read that came back good makes it fresh (StatusRead), one that failed
  // stale; the request alone changes nothing.
  if (field != Field::Status)
    SetFieldStale(field, false);
  else if (!poll_.AwaitingReply)
    SetFieldStale(field, true);
  if (!changed) return;
  edit->setCursorPosition(0);  // a text wider than the edit shows its beginning
  // ... and shows whole in the tool tip.
  edit->setToolTip(
      WideValueTip(shown, edit->fontMetrics().horizontalAdvance(shown), TextRoom(FrameOf(*edit))));
}

void ReadingsPanel::ItemRead(const PollItem& item, std::optional<double> value) {
  if (!value) SetFieldStale(item.field, true);
  collector_.ItemRead(item, value);
}

void ReadingsPanel::UserTextRead(const std::string& text, int failedCharacters) {
  if (failedCharacters > 0) SetFieldStale(Field::UserText, true);
  collector_.UserTextRead(text, failedCharacters);
}

void ReadingsPanel::StatusRead(std::uint16_t status) {
  SetFieldStale(Field::Status, false);
  collector_.StatusRead(status);
}

std::uint8_t ReadingsPanel::Address() const { return address_(); }

std::string ReadingsPanel::DecimalSeparator() const {
  const QString separator = QLocale().decimalPoint();
  return separator.isEmpty() ? std::string(".") : separator.toStdString();
}

}  // namespace k5861
