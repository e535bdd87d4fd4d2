// The ADC capture: raw samples of one input, one exchange each, handed to a sink as they come.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "link/exchange.h"
#include "link/texts.h"
#include "service/operation.h"

namespace k5861::service {

// The inputs of the ADC, as d0 of the sample request carries them.
inline constexpr int kFirstAdcChannel = 1;
inline constexpr int kLastAdcChannel = 7;

// Where the samples go. A sink that refuses a sample ends the capture.
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  // False when the sample could not be kept; Error() then says why.
  virtual bool Put(std::int16_t sample) = 0;
  virtual std::string Error() const = 0;
};

// Why a path that exists but is no regular file (a pipe, a device, a folder) is refused.
inline constexpr const char* kNotAFileError =
    K5861_TEXT("Core", "это не обычный файл, выберите другое имя");

// How a sample file is laid out: one sample a line ("-123\r\n", the capture dialog's file), or
// CSV with a header and the sample's index from 0 ("index,value\r\n" then "0,-123\r\n").
enum class SampleFileFormat { Lines, Csv };

// Each sample written through and checked before the next, so that a sample Put accepted is in
// the file.
class FileSampleSink : public SampleSink {
 public:
  // Creates or empties the file at `path` (UTF-8). False with Error() set when it cannot, and
  // at once, touching nothing, when `path` names something other than a regular file.
  bool Open(const std::string& path, SampleFileFormat format = SampleFileFormat::Lines);
  bool Put(std::int16_t sample) override;
  // Closes the file; false with Error() set when the last bytes could not be written.
  bool Close();
  std::string Error() const override { return error_; }

 private:
  // Writes `text` through; false with Error() set when it did not reach the file.
  bool WriteThrough(const std::string& text);

  std::ofstream file_;
  std::string error_;
  SampleFileFormat format_ = SampleFileFormat::Lines;
  int index_ = 0;  // of the next sample
};

struct CaptureResult {
  int samples = 0;              // samples read and accepted by the sink
  bool exchangeFailed = false;  // a sample was not answered: it is not in the sink
  bool sinkFailed = false;      // the sink refused a sample
  bool stopped = false;         // the caller stopped the capture
};

// Reads up to `count` samples of `channel` from the instrument at `address` through the open
// `link`. Before each sample StopRequested() is asked; after each one the sink took,
// Progress(samples, count) is told. Ends at the first unanswered exchange or refused sample.
CaptureResult CaptureAdc(Link& link, std::uint8_t address, int channel, int count, SampleSink& sink,
                         OperationControl& control = NoControl());

}  // namespace k5861::service
