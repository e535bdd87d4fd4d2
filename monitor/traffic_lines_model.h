// The monitor's lines as a list model: a ring of the last kMaxLines records of the line, whose
// text is made only for the rows a view asks for. Records come in batches (Append), so a view
// lays itself out once per batch, not once per event.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <deque>
#include <vector>

#include "traffic/traffic_record.h"

namespace k5861 {

// A line of the monitor: a record of the line, or a note of the window's own (a write's
// result) at its time.
struct TrafficLine {
  TrafficRecord record;
  QString note;  // empty for a record of the line
};

class TrafficLinesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int kMaxLines = 100'000;

  explicit TrafficLinesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The line's text in the window's language; failures in colour.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Adds `batch` at the end; the oldest lines go when there are more than kMaxLines.
  void Append(std::deque<TrafficLine>& batch);
  void Clear();

  const TrafficRecord& Record(int row) const {
    return lines_[static_cast<std::size_t>(row)].record;
  }
  // The line's text in the window's language.
  QString Text(int row) const;

 private:
  std::deque<TrafficLine> lines_;
};

}  // namespace k5861
