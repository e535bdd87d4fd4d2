/*
 * Keeps the monitor's lines in a deque, oldest first, and serves them to the view. Append drops
 * old rows before it adds new ones, and each change is announced to the view by a begin and end
 * pair around it. Text is made on request from the stored record, so a line costs no formatting
 * until it is shown or saved.
 */
#include "monitor/traffic_lines_model.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <cstdio>

#include "monitor/monitor_words.h"

namespace k5861 {

int TrafficLinesModel::rowCount(const QModelIndex& parent) const {
  // A list has no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant TrafficLinesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const TrafficRecord& record = Record(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return Text(index.row());
    case Qt::ForegroundRole:
      if (IsFailure(record)) return QBrush(QColor(0xB0, 0x00, 0x00));
      break;
    case Qt::BackgroundRole:
      if (IsFailure(record)) return QBrush(QColor(0xFF, 0xE4, 0xE1));
      break;
    default:
      break;
  }
  return {};
}

QString TrafficLinesModel::Text(int row) const {
  // The row is not checked here: it must be from 0 to below rowCount(), as data() makes sure for
  // the view.
  const TrafficLine& line = lines_[static_cast<std::size_t>(row)];
  if (line.note.isEmpty()) return SayMonitorText(line.record);
  char time[32];
  std::snprintf(time, sizeof time, "%10.4f",
                std::chrono::duration<double>(line.record.time).count());
  return QString::fromLatin1(time) + QStringLiteral("  **  ") + line.note;
}

void TrafficLinesModel::Append(std::deque<TrafficLine>& batch) {
  if (batch.empty()) return;
  constexpr auto kMax = static_cast<std::size_t>(kMaxLines);
  // Of a batch longer than the ring only its end can stay.
  const auto skip = batch.size() > kMax ? batch.size() - kMax : 0;
  const std::size_t adding = batch.size() - skip;
  // With 99990 lines and a batch of 30, 20 old lines must go; the new ones then take rows 99980 to
  // 99999.
  const std::size_t overflow = lines_.size() + adding > kMax ? lines_.size() + adding - kMax : 0;
  if (overflow > 0) {
    // Row ranges include their last row, hence the minus one; the check above keeps out an empty
    // range.
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(overflow) - 1);
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(overflow));
    endRemoveRows();
  }
  // Taken after the removal, since that moves the end of the list.
  const int first = static_cast<int>(lines_.size());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(adding) - 1);
  lines_.insert(lines_.end(), batch.begin() + static_cast<std::ptrdiff_t>(skip), batch.end());
  endInsertRows();
  // The caller's queue is emptied, with any skipped lines, so the same batch cannot be added
  // again.
  batch.clear();
}

void TrafficLinesModel::Clear() {
  // A reset makes views drop their selection and scroll position along with the rows.
  beginResetModel();
  lines_.clear();
  endResetModel();
}

}  // namespace k5861
