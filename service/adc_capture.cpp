/*
 * Reads samples one exchange at a time and hands each to a sink, here a text file flushed after
 * every line. CaptureAdc ends at the full count or at the first stop, failed exchange or refused
 * sample, and flags which. The file sink keeps its failure reason in error_ until the next Open,
 * so Close still reports a failed Put.
 */
#include "service/adc_capture.h"

#include <cerrno>
#include <filesystem>

#include "link/commands.h"
#include "link/file_error.h"
#include "link/frame.h"

namespace k5861::service {

bool FileSampleSink::Open(const std::string& path, SampleFileFormat format) {
  const std::filesystem::path name = PathFromUtf8(path);
  // Only a regular file, or a new one: opening a named pipe waits for a reader that never
  // comes, and a device is no place for samples.
  std::error_code ec;
  const auto status = std::filesystem::status(name, ec);
  // A missing name passes on to open, which creates it.
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    error_ = SayText(kNotAFileError);
    return false;
  }
  errno = 0;
  file_.open(name, std::ios::binary | std::ios::out | std::ios::trunc);
  if (!file_.is_open()) {
    error_ = FileErrorReason(errno);
    return false;
  }
  error_.clear();
  format_ = format;
  index_ = 0;
  return format_ != SampleFileFormat::Csv || WriteThrough("index,value\r\n");
}

bool FileSampleSink::Put(std::int16_t sample) {
  std::string line = std::to_string(sample) + "\r\n";
  // The third sample, -5, becomes "2,-5\r\n"; the index moves on only after a good write.
  if (format_ == SampleFileFormat::Csv) line = std::to_string(index_) + "," + line;
  if (!WriteThrough(line)) return false;
  ++index_;
  return true;
}

bool FileSampleSink::WriteThrough(const std::string& text) {
  errno = 0;
  file_ << text;
  // Without the flush a full disk could go unnoticed until a later sample or Close.
  file_.flush();
  if (!file_) {
    error_ = FileErrorReason(errno);
    return false;
  }
  return true;
}

bool FileSampleSink::Close() {
  if (!file_.is_open()) return error_.empty();
  errno = 0;
  file_.close();
  // An earlier reason is kept, as it names the first failure.
  if (file_.fail() && error_.empty()) error_ = FileErrorReason(errno);
  return error_.empty();
}

CaptureResult CaptureAdc(Link& link, std::uint8_t address, int channel, int count, SampleSink& sink,
                         OperationControl& control) {
  CaptureResult result;
  // Set once: the loop relies on d0 staying in RequestFrame between exchanges.
  link.RequestFrame[kReqD0] = static_cast<std::uint8_t>(channel);
  for (int i = 0; i < count; ++i) {
    if (control.StopRequested()) {
      result.stopped = true;
      break;
    }
    if (!link.Transact(address, kCmdReadAdcSample)) {
      result.exchangeFailed = true;
      break;
    }
    if (!sink.Put(ReplyMantissa(link.ReplyFrame))) {
      result.sinkFailed = true;
      break;
    }
    ++result.samples;
    control.Progress(result.samples, count);
  }
  return result;
}

}  // namespace k5861::service
