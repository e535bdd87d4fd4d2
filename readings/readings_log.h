// The readings log: one CSV row per completed poll cycle, appended to a file. Columns: time,
// port, rate, then those of the record (address, kind, one per reading, text, status, failed).
//
// The header goes before the first row of a kind whose columns the file does not end with yet:
// once for a new or empty file, never again when appending to a file that has it (a log that
// moves to another kind of instrument gets the new columns' header before their first row).
// Every row is flushed as it is written. A row that cannot be written in full is taken out of
// the file again, and the log closes: every row counted as written is whole in the file.
// Plain C++: no window toolkit.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "readings/cycle_record.h"

namespace k5861 {

class ReadingsLog {
 public:
  ReadingsLog() = default;
  ~ReadingsLog();
  ReadingsLog(const ReadingsLog&) = delete;
  ReadingsLog& operator=(const ReadingsLog&) = delete;

  // Opens `path` (UTF-8) for appending, creating it when missing. False with `error` set (the
  // reason in the operator's words, FileErrorReason) when it cannot be opened or read; a log that
  // was open is closed first.
  bool Open(const std::string& path, std::string* error);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  // Rows written since the last Open.
  long Rows() const { return rows_; }

  // Appends the row of `record` (and the header when due), taken on `port` at `rate` baud, and
  // flushes it. False with `error` set when it could not be written: the file is left as it
  // was before the call and the log is closed.
  bool Write(const CycleRecord& record, std::string_view port, int rate, std::string* error);

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string lastHeader_;  // the header line the file's rows go by now (with its "\n")
  long rows_ = 0;
};

}  // namespace k5861
