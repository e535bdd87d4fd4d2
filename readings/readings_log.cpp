#include "readings/readings_log.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "link/file_error.h"
#include "readings/csv.h"

namespace k5861 {
namespace {

constexpr std::size_t kPortColumn = 1;  // after the time
constexpr std::string_view kHeaderStart = "time,";

// The record's cells with the port and the rate after the time.
std::vector<std::string> WithLine(std::vector<std::string> cells, std::string port,
                                  std::string rate) {
  cells.insert(cells.begin() + kPortColumn, {std::move(port), std::move(rate)});
  return cells;
}

}  // namespace

ReadingsLog::~ReadingsLog() { Close(); }

void ReadingsLog::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool ReadingsLog::Open(const std::string& path, std::string* error) {
  Close();
  const std::filesystem::path fsPath = PathFromUtf8(path);
  // The header the rows at the file's end go by: its last header line.
  std::string last;
  {
    std::error_code ec;
    // Only a regular file has rows to look at (a device such as /dev/full reads on forever).
    if (std::filesystem::is_regular_file(fsPath, ec)) {
      std::ifstream in(fsPath, std::ios::binary);
      if (!in) {
        if (error != nullptr) *error = FileErrorReason(errno);
        return false;
      }
      for (std::string line; std::getline(in, line);)
        if (line.starts_with(kHeaderStart)) last = line + "\n";
    }
  }
#ifdef _WIN32
  std::FILE* file = _wfopen(fsPath.c_str(), L"ab");
#else
  std::FILE* file = std::fopen(fsPath.c_str(), "ab");
#endif
  if (file == nullptr) {
    if (error != nullptr) *error = FileErrorReason(errno);
    return false;
  }
  file_ = file;
  path_ = path;
  lastHeader_ = std::move(last);
  rows_ = 0;
  return true;
}

bool ReadingsLog::Write(const CycleRecord& record, std::string_view port, int rate,
                        std::string* error) {
  if (file_ == nullptr) {
    if (error != nullptr) *error = FileErrorReason(EBADF);
    return false;
  }
  const std::string header = CsvLine(WithLine(RecordHeader(record.kind), "port", "rate"));
  std::string text = header == lastHeader_ ? std::string() : header;
  text += CsvLine(WithLine(RecordCells(record), std::string(port), std::to_string(rate)));

  std::error_code ec;
  const std::filesystem::path fsPath = PathFromUtf8(path_);
  const auto sizeBefore = std::filesystem::file_size(fsPath, ec);
  const bool sized = !ec;
  errno = 0;
  const bool written =
      std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0;
  if (written) {
    lastHeader_ = header;
    ++rows_;
    return true;
  }
  const int reason = errno != 0 ? errno : EIO;
  Close();
  // Whatever part of the row reached the file goes again: the file ends with whole rows.
  if (sized && std::filesystem::is_regular_file(fsPath, ec))
    std::filesystem::resize_file(fsPath, sizeBefore, ec);
  if (error != nullptr) *error = FileErrorReason(reason);
  return false;
}

}  // namespace k5861
