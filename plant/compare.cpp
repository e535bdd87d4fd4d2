/*
 * Turns a file entry and a read, which may be partial, into rows that hold both sides as text with
 * a verdict. CompareEntry stops early when the address gave no answer or the kind differs, since
 * the later fields are looked up through the kind. Texts and setting values are first brought to
 * the form in which the instrument returns them, so plain equality can decide.
 */
#include "plant/compare.h"

#include "link/frame.h"
#include "link/kinds.h"
#include "link/number_text.h"
#include "link/user_text_frames.h"
#include "service/user_text.h"

namespace k5861::plant {

double OnTheWire(double x) { return WireValue(x).value_or(x); }

std::vector<FieldRow> CompareEntry(const lines::InstrumentConfig& entry, const HeldRead& read) {
  std::vector<FieldRow> rows;
  const auto add = [&](std::string field, std::string inFile, std::string onLine, Match match) {
    rows.push_back({entry.address, std::move(field), std::move(inFile), std::move(onLine), match});
  };
  const auto same = [](bool equal) { return equal ? Match::Same : Match::Differs; };
  // These two ends leave no identity to compare. A stopped read passes on: the settings and text
  // it never reached have no value and come out as Unread.
  if (read.end == ReadEnd::Silent || read.end == ReadEnd::PortLost) {
    add("address", std::to_string(entry.address), "", Match::Unread);
    return rows;
  }
  const Held& held = read.held;
  const std::string kindNow(1, static_cast<char>(held.identity.kind));
  if (entry.kind) {
    const std::string kindInFile(1, static_cast<char>(*entry.kind));
    add("kind", kindInFile, kindNow, same(*entry.kind == held.identity.kind));
    if (*entry.kind != held.identity.kind) return rows;
  }
  const KindInfo* kind = FindKind(held.identity.kind);
  // An unknown kind has no model name, so its letter stands in the row and the verdict is Differs.
  if (entry.model)
    add("model", *entry.model, kind ? std::string(kind->model) : kindNow,
        same(kind != nullptr && *entry.model == kind->model));
  if (entry.firmware)
    add("firmware", std::to_string(*entry.firmware), std::to_string(held.identity.version),
        same(*entry.firmware == held.identity.version));
  if (entry.text) {
    const std::string wanted = service::UserTextAsWritten(*entry.text);
    if (held.text)
      add("text", UserTextWithoutPadding(wanted), UserTextWithoutPadding(*held.text),
          same(wanted == *held.text));
    else
      add("text", UserTextWithoutPadding(wanted), "", Match::Unread);
  }
  // The kind's settings in poll order, then whatever the kind does not keep.
  const std::vector<SettingSlot> slots = SettingSlots(held.identity.kind);
  // A setting goes through exactly one of the two loops: the first takes names the kind has, the
  // second the rest. The rows thus follow the slots' order, not the file's.
  std::vector<lines::HeldSetting> settings;
  for (const SettingSlot& slot : slots)
    for (const lines::HeldSetting& setting : entry.settings)
      if (setting.name == slot.name) settings.push_back(setting);
  for (const lines::HeldSetting& setting : entry.settings)
    if (FindSlot(slots, setting.name) == nullptr) settings.push_back(setting);
  for (const lines::HeldSetting& setting : settings) {
    const double wanted = OnTheWire(setting.value);
    const SettingSlot* slot = FindSlot(slots, setting.name);
    if (slot == nullptr) {
      add(setting.name, NumberText(wanted), "", Match::Differs);  // the kind keeps no such value
      continue;
    }
    // The values in `held` are stored by slot position, so the slot's offset is also the value's
    // index. The bound covers a read that ended before this setting.
    const std::size_t index = static_cast<std::size_t>(slot - slots.data());
    const std::optional<double> now =
        index < held.settings.size() ? held.settings[index] : std::nullopt;
    if (now)
      add(setting.name, NumberText(wanted), NumberText(*now), same(*now == wanted));
    else
      add(setting.name, NumberText(wanted), "", Match::Unread);
  }
  return rows;
}

}  // namespace k5861::plant
