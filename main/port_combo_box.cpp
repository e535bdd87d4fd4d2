/*
 * Builds port entries from device paths and paints the selected path shortened to fit. An item's
 * text is the path; its tool-tip role adds the description on a second line. Opening the popup
 * runs lister into SetPorts, which rebuilds the items and passes the old selection to SelectPath.
 * UpdateToolTip then reads the role of the current item.
 */
#include "main/port_combo_box.h"

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

#include "link/serial_port.h"

namespace k5861 {

std::vector<PortEntry> PortEntriesOf(const std::vector<std::string>& paths) {
  std::vector<PortEntry> entries;
  for (const std::string& path : paths) {
    const QString name = QString::fromStdString(path);
    // Checked before DescribePort, so a repeated path is not looked up again.
    const bool listed = std::any_of(entries.begin(), entries.end(),
                                    [&](const PortEntry& entry) { return entry.path == name; });
    if (!listed) entries.push_back({name, QString::fromStdString(DescribePort(path).description)});
  }
  return entries;
}

PortComboBox::PortComboBox(const QString& designToolTip, QWidget* parent)
    : QComboBox(parent), designToolTip_(designToolTip) {
  setToolTip(designToolTip_);
  connect(this, &QComboBox::currentIndexChanged, this, [this] { UpdateToolTip(); });
}

void PortComboBox::SetPorts(const std::vector<PortEntry>& ports) {
  const QString selected = currentIndex() >= 0 ? currentText() : QString();
  const QSignalBlocker quiet(this);  // re-listing is no choice of the operator
  clear();
  for (const PortEntry& port : ports) {
    addItem(port.path);
    const QString tip =
        port.description.isEmpty() ? port.path : port.path + u'\n' + port.description;
    setItemData(count() - 1, tip, Qt::ToolTipRole);
  }
  if (!selected.isEmpty()) SelectPath(selected);
  // The blocker also silences the constructor's own connection, so without this call the old tip
  // would stay when SelectPath is skipped.
  UpdateToolTip();
  // The open list is as wide as its longest entry, however narrow the box.
  if (auto* list = view())
    list->setMinimumWidth(list->sizeHintForColumn(0) +
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
}

void PortComboBox::SelectPath(const QString& path) {
  // The match is exact and case-sensitive; with two entries and a path not among them, the new one
  // gets index 2.
  int index = findText(path);
  if (index < 0) {
    addItem(path);
    setItemData(count() - 1, path, Qt::ToolTipRole);
    index = count() - 1;
  }
  setCurrentIndex(index);
  // setCurrentIndex emits nothing when the index stays the same or signals are blocked, as in
  // SetPorts.
  UpdateToolTip();
}

QString PortComboBox::DisplayedText() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  return fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width());
}

void PortComboBox::showPopup() {
  if (lister) SetPorts(lister());
  QComboBox::showPopup();
}

void PortComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  // Only this local option gets the elided text; currentText() still gives the whole path.
  option.currentText = DisplayedText();
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void PortComboBox::UpdateToolTip() {
  const QString entry =
      currentIndex() >= 0 ? itemData(currentIndex(), Qt::ToolTipRole).toString() : QString();
  setToolTip(entry.isEmpty() ? designToolTip_ : designToolTip_ + u'\n' + entry);
}

}  // namespace k5861
