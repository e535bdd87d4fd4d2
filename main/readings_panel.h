// The main window's readings: the five groups of edits at their designed places (measurements,
// ratios, setpoints, user text, status register), shown and hidden with the identified kind, and
// each edit greyed while what it shows is not from the running cycle. As the poll's view it shows
// what the steps read and hands the numbers to the cycle collector.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/kinds.h"
#include "polling/poll_steps.h"
#include "ui/field_edits.h"

class QGroupBox;
class QLineEdit;
class QWidget;

namespace k5861 {

class CycleCollector;

class ReadingsPanel : public PollView {
 public:
  // Makes the groups and their edits in `client`, which owns them. `poll` is the poll state whose
  // AwaitingReply tells the status text of a request from that of a reply; `address` gives the
  // address the poll talks to; the numbers go to `collector`. All three outlive the panel.
  ReadingsPanel(QWidget* client, const PollState& poll, CycleCollector& collector,
                std::function<std::uint8_t()> address);
  ReadingsPanel(const ReadingsPanel&) = delete;
  ReadingsPanel& operator=(const ReadingsPanel&) = delete;

  QGroupBox* Group(ui::EditGroup group) const;
  // The edit of `field`; none for a value outside Field.
  QLineEdit* FieldEdit(Field field) const;

  // True while `field` shows a value that is not from the running cycle (after "Стоп", a failed
  // identification, another address, a failed item): it is drawn greyed, its text unchanged.
  bool FieldStale(Field field) const;
  // Every edit greyed: what the window shows is from before.
  void MarkAllStale();
  // Shows the edits the kind `letter` reads and hides the others; an unknown letter changes
  // nothing.
  void ShowKind(std::uint8_t letter);

  // --- PollView. ---
  void ShowField(Field field, const std::string& text) override;
  void ItemRead(const PollItem& item, std::optional<double> value) override;
  void UserTextRead(const std::string& text, int failedCharacters) override;
  void StatusRead(std::uint16_t status) override;
  std::uint8_t Address() const override;
  // The user's decimal separator (UTF-8).
  std::string DecimalSeparator() const override;

 private:
  void SetFieldStale(Field field, bool stale);

  const PollState& poll_;
  CycleCollector& collector_;
  std::function<std::uint8_t()> address_;
  std::array<QGroupBox*, 5> groups_{};
  std::array<QLineEdit*, kFieldCount> edits_{};
};

}  // namespace k5861
