// The port box: device paths are longer than its designed width, so it shows them elided in the
// middle (the device number stays in sight), names the whole path and what the system says of
// the device in the tool tip, and re-reads the list each time it is opened (adapters come and
// go), keeping the selection by name.
#pragma once

#include <QComboBox>
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace k5861 {

struct PortEntry {
  QString path;
  QString description;  // empty where the system tells nothing
};

// The entries for `paths`: each path once, in the order given, with what the system says of it.
std::vector<PortEntry> PortEntriesOf(const std::vector<std::string>& paths);

class PortComboBox : public QComboBox {
  Q_OBJECT

 public:
  PortComboBox(const QString& designToolTip, QWidget* parent);

  // What the list holds when it is opened; unset: the list stays as it is.
  std::function<std::vector<PortEntry>()> lister;

  // Fills the list with `ports`. The entry selected before stays selected by its path (kept at
  // the end when the list no longer has it); with none selected before, none is.
  void SetPorts(const std::vector<PortEntry>& ports);
  // Selects `path`, adding it at the end when the list lacks it.
  void SelectPath(const QString& path);
  // The current entry as the box shows it: elided in the middle to the width it has.
  QString DisplayedText() const;

  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateToolTip();

  QString designToolTip_;
};

}  // namespace k5861
