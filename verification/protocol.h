// The record of a verification as files: the JSON record, the printable protocol (an HTML page
// in the run's language) and the log of points (CSV, one row a point, appended run after run).
#pragma once

#include <string>
#include <string_view>

#include "verification/verification.h"

namespace k5861::verification {

// The record as JSON: the instrument (address, rate, kind, model, firmware, text), the
// operator's fields, the time, the options and `points`, each with `channel`, `reference`,
// `as_found` and, when read again, `as_left`, each of those with `mean`, `min`, `max`, `stdev`,
// `error_percent` and `pass` (a reading without figures has `measured` false and no figures).
std::string RecordJson(const Record& record);

// The protocol: the instrument, the operator's fields, the points as found and as left, the
// verdict and room for signatures, as a printable HTML page (no script) in the language the core
// texts are said in (SayText).
std::string ProtocolHtml(const Record& record);

// The text of the run's verdict, as the protocol and the window say it.
std::string VerdictText(const Record& record);

// A reading's result as the protocol and the window say it: passed, failed, not measured, or
// not measured with how many samples of how many answered.
std::string ResultText(const std::optional<Measurement>& m);
// A point's calibration as the protocol and the window say it (empty when none was asked).
std::string CalibrationText(CalibrationOutcome outcome);

// The log's header line and the record's rows, one a point ("\n" line ends).
std::string LogHeaderLine();
std::string LogRows(const Record& record);

// Appends the record's rows to the log at `path` (UTF-8), the header first when the file is new
// or empty. False with the reason in the operator's words when it cannot be written.
bool AppendToLog(const std::string& path, const Record& record, std::string* error);

// Writes `text` to `path` (UTF-8), replacing the file. False with the reason when it cannot.
bool WriteTextFile(const std::string& path, std::string_view text, std::string* error);

}  // namespace k5861::verification
