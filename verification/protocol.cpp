/*
 * Turns a verification record into the forms in which it is kept: a JSON document, a printable
 * HTML protocol and rows of a CSV log. JSON and log name the calibration outcome with fixed ASCII
 * words, while the protocol takes its wording through SayText and rounds its measured figures to a
 * fixed number of places. The functions that build these texts touch no file and can be called in
 * any order. Writing is separate: appending to the log and replacing a text file share one helper
 * and return false on failure.
 */
#include "verification/protocol.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "link/file_error.h"
#include "link/texts.h"
#include "readings/csv.h"

namespace k5861::verification {
namespace {

using Json = nlohmann::json;

std::string CommandText(std::uint8_t command) {
  char text[8];
  // Two hexadecimal digits hold any byte, so 7 gives "0x07": four characters and the terminator,
  // within the buffer.
  std::snprintf(text, sizeof text, "0x%02X", command);
  return text;
}

// The outcome as files name it (ASCII).
std::string_view OutcomeName(CalibrationOutcome outcome) {
  // These words end up in stored files, so renaming one makes new log rows disagree with those
  // already written. A value without a case falls out of the switch and is written as "none".
  switch (outcome) {
    case CalibrationOutcome::NotAsked:
      return "none";
    case CalibrationOutcome::Sent:
      return "sent";
    case CalibrationOutcome::NoCommand:
      return "no_command";
    case CalibrationOutcome::OtherPoint:
      return "other_point";
    case CalibrationOutcome::Declined:
      return "declined";
    case CalibrationOutcome::NotReached:
      return "not_reached";
  }
  return "none";
}

std::string KindLetter(std::uint8_t kind) {
  // Only printable ASCII becomes text: 0x41 gives "A", while 0x05 or 0x90 gives an empty string. A
  // lone byte of 0x80 or more would not be valid UTF-8, and the JSON library throws on such a
  // string when it is dumped.
  return kind >= 0x20 && kind < 0x7F ? std::string(1, static_cast<char>(kind)) : std::string();
}

std::string_view ModelOf(std::uint8_t kind) {
  const KindInfo* info = FindKind(kind);
  // An unknown kind gives an empty model, so the record can still be written.
  return info != nullptr ? info->model : std::string_view();
}

Json MeasurementJson(const std::optional<Measurement>& m) {
  // A reading that was not taken becomes JSON null, which keeps it apart from one that was taken
  // but got too few answers for figures.
  if (!m) return nullptr;
  Json j{{"samples", m->asked},
         {"answered", static_cast<int>(m->values.size())},
         {"measured", m->Measured()}};
  // The statistics are left out altogether when there are no figures, so a reader of the file must
  // not count on these keys; the numbers of samples asked for and answered are present either way.
  if (m->figures) {
    j["mean"] = m->figures->mean;
    j["min"] = m->figures->min;
    j["max"] = m->figures->max;
    j["stdev"] = m->figures->stdev;
    j["error_percent"] = m->figures->errorPercent;
  }
  j["pass"] = m->Passed();
  return j;
}

// A number of the protocol: fixed, `decimals` places, a point whatever the locale.
// A value that rounds to zero is written without a minus sign.
std::string Fixed(double value, int decimals, bool sign = false) {
  // With 3 decimals the limit is 0.0005: -0.0004 would print as "-0.000" and is set to 0 first,
  // giving "0.000", or "+0.000" when a sign is asked for.
  if (std::abs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;
  char text[64];
  std::snprintf(text, sizeof text, sign ? "%+.*f" : "%.*f", decimals, value);
  return text;
}

std::string Html(std::string_view text) {
  std::string out;
  // Each source character is looked at once, so the ampersand of an inserted entity is not escaped
  // again. The bytes of a multi-byte UTF-8 character match none of the cases and pass unchanged.
  // Single quotes pass too, so an attribute that holds such text has to be written in double
  // quotes.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The cells of one reading in the points table: mean, min, max, stdev, error, result.
std::string ReadingCells(const std::optional<Measurement>& m) {
  // Five numbers and the result. It has to agree with the cells written below and with the colspan
  // of 6 in the table head, or the columns shift.
  constexpr int kCells = 6;
  // Without figures one wide cell carries the explanation: styled as a failure when the reading
  // was attempted, and neutrally when it was not taken.
  if (!m || !m->figures)
    return "<td colspan=\"" + std::to_string(kCells) + "\" class=\"" + (m ? "fail" : "none") +
           "\">" + Html(ResultText(m)) + "</td>";
  const Figures& f = *m->figures;
  std::string cells;
  for (const std::string& number : {Fixed(f.mean, 3), Fixed(f.min, 3), Fixed(f.max, 3),
                                    Fixed(f.stdev, 4), Fixed(f.errorPercent, 3, true)})
    cells += "<td class=\"num\">" + number + "</td>";
  cells += "<td class=\"" + std::string(f.pass ? "pass" : "fail") + "\">" + Html(ResultText(m)) +
           "</td>";
  return cells;
}

std::string Row(std::string_view label, std::string_view value) {
  return "<tr><th>" + Html(label) + "</th><td>" + Html(value) + "</td></tr>\n";
}

std::vector<std::string> ReadingLogCells(const std::optional<Measurement>& m) {
  // Seven empty cells, as many as a taken reading fills, so that the columns after it stay under
  // their headings.
  if (!m) return std::vector<std::string>(7);
  const std::optional<Figures>& f = m->figures;
  return {std::to_string(m->values.size()), f ? NumberText(f->mean) : "",
          f ? NumberText(f->min) : "",      f ? NumberText(f->max) : "",
          f ? NumberText(f->stdev) : "",    f ? NumberText(f->errorPercent) : "",
          m->Passed() ? "true" : "false"};
}

// Writes `text` to `path`, opened with `mode` (appending or replacing). False with the reason.
bool WriteFile(const std::filesystem::path& path, std::string_view text, std::ios::openmode mode,
               std::string* error) {
  // Binary mode keeps line ends as they are in the text, where Windows would otherwise write CR LF
  // for each LF.
  std::ofstream out(path, std::ios::binary | mode);
  errno = 0;
  // The flush hands the buffered bytes to the system now, so that a full disk shows in the
  // stream's state while it can still be reported; the destructor would lose that error.
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size())).flush();
  if (!out) {
    if (error != nullptr) *error = FileErrorReason(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

}  // namespace

std::string CalibrationText(CalibrationOutcome outcome) {
  switch (outcome) {
    case CalibrationOutcome::NotAsked:
      // No calibration was asked for, so the protocol's cell stays empty and does not suggest a
      // failure.
      return {};
    case CalibrationOutcome::Sent:
      return SayText(K5861_TEXT("Core", "выполнена"));
    case CalibrationOutcome::NoCommand:
      return SayText(K5861_TEXT("Core", "не предусмотрена"));
    case CalibrationOutcome::OtherPoint:
      return SayText(K5861_TEXT("Core", "по другой точке канала"));
    case CalibrationOutcome::Declined:
      return SayText(K5861_TEXT("Core", "отменена"));
    case CalibrationOutcome::NotReached:
      return SayText(K5861_TEXT("Core", "не выполнена"));
  }
  return {};
}

// Tells three states apart: no reading, a reading without figures, and one with a pass or fail.
// Three answers to ten requests without figures read "не измерено: ответов 3 из 10".
std::string ResultText(const std::optional<Measurement>& m) {
  if (!m) return SayText(K5861_TEXT("Core", "не измерено"));
  if (!m->figures)
    return SayText(K5861_TEXT("Core", "не измерено: ответов %1 из %2"),
                   {std::to_string(m->values.size()), std::to_string(m->asked)});
  return m->figures->pass ? SayText(K5861_TEXT("Core", "годен"))
                          : SayText(K5861_TEXT("Core", "не годен"));
}

std::string RecordJson(const Record& record) {
  const InstrumentInfo& inst = record.instrument;
  Json points = Json::array();
  for (const PointResult& p : record.points) {
    // A braced list becomes a JSON object only while each element is a pair that starts with a
    // string; one element of another shape would turn the whole list into an array. The library's
    // default object sorts its keys, so the file does not follow the order written here.
    Json point{{"channel", p.point.channel},
               {"reference", p.point.reference},
               {"as_found", MeasurementJson(p.asFound)},
               {"calibration", OutcomeName(p.calibration)}};
    // The key is present only when commands were recorded, so a reader must treat its absence as
    // an empty list.
    if (!p.commands.empty()) {
      Json commands = Json::array();
      for (const std::uint8_t c : p.commands) commands.push_back(CommandText(c));
      point["calibration_commands"] = commands;
    }
    // Unlike `as_found`, which is null when missing, a reading that was not taken after
    // calibration has no key here.
    if (p.asLeft) point["as_left"] = MeasurementJson(p.asLeft);
    point["pass"] = p.Passed();
    points.push_back(point);
  }
  // The flags for silence and stopping are written beside the overall pass, so a reader can tell
  // an unfinished verification from an instrument that failed.
  const Json j{
      {"instrument",
       {{"address", inst.address},
        {"rate", inst.baud},
        {"kind", KindLetter(inst.kind)},
        {"model", ModelOf(inst.kind)},
        {"firmware", inst.version},
        {"text", inst.text ? Json(*inst.text) : Json(nullptr)}}},
      {"operator", record.fields.name},
      {"reference_standard", record.fields.referenceStandard},
      {"serial", record.fields.serial},
      {"time", TimeText(record.started)},
      {"samples", record.options.samples},
      {"tolerance_percent", record.options.tolerancePercent},
      {"calibrate", record.options.calibrate},
      {"calibrated", record.calibrated},
      {"silent", record.silent},
      {"stopped", record.stopped},
      {"pass", record.Passed()},
      {"points", points},
  };
  // dump throws on a string that is not valid UTF-8, so the operator's fields and the instrument's
  // text must already be UTF-8 when they reach the record.
  return j.dump(2) + "\n";
}

std::string VerdictText(const Record& record) {
  // The order decides the wording: a passed record is reported as such before the flags are looked
  // at, and a record both silent and stopped is put down to the instrument that ceased to answer.
  if (record.Passed()) return SayText(K5861_TEXT("Core", "Прибор годен"));
  if (record.silent)
    return SayText(K5861_TEXT("Core", "Поверка не завершена: прибор перестал отвечать"));
  if (record.stopped) return SayText(K5861_TEXT("Core", "Поверка прервана"));
  return SayText(K5861_TEXT("Core", "Прибор не годен"));
}

// Builds the page from top to bottom in one string: head with embedded style, instrument table,
// points table, verdict and signature lines. Labels, record texts and translated phrases go
// through Html, and a new text cell needs the same, since a '<' in an operator's field would
// otherwise be read as markup.
std::string ProtocolHtml(const Record& record) {
  const InstrumentInfo& inst = record.instrument;
  const KindInfo* kind = FindKind(inst.kind);
  const std::string title = SayText(K5861_TEXT("Core", "Протокол поверки"));
  // The language code is itself a translatable text, so a translation can supply the code that
  // matches its words.
  const std::string lang = SayText(K5861_TEXT("Core", "ru"));
  std::string html;
  html += "<!DOCTYPE html>\n<html lang=\"" + Html(lang) + "\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<title>" + Html(title) + "</title>\n";
  html +=
      "<style>\n"
      "body { font-family: sans-serif; font-size: 11pt; margin: 2em; }\n"
      "table { border-collapse: collapse; margin-bottom: 1.2em; }\n"
      "th, td { border: 1px solid #444; padding: 0.2em 0.5em; text-align: left; }\n"
      "td.num { text-align: right; font-family: monospace; }\n"
      ".pass { color: #060; font-weight: bold; }\n"
      ".fail { color: #a00; font-weight: bold; }\n"
      ".none { color: #666; }\n"
      ".signatures td { border: none; padding: 1.5em 2em 0 0; }\n"
      "@media print { body { margin: 0; } }\n"
      "</style>\n</head>\n<body>\n";
  html += "<h1>" + Html(title) + "</h1>\n";

  html += "<table class=\"instrument\">\n";
  // A known kind is shown by its name and model, an unknown one by its letter, which is empty when
  // the byte is not printable.
  const std::string kindText = kind != nullptr
                                   ? SayText(kind->name) + " " + std::string(kind->model)
                                   : KindLetter(inst.kind);
  html += Row(SayText(K5861_TEXT("Core", "Прибор")), kindText);
  html += Row(SayText(K5861_TEXT("Core", "Заводской номер")), record.fields.serial);
  html += Row(SayText(K5861_TEXT("Core", "Версия")), std::to_string(inst.version));
  html += Row(SayText(K5861_TEXT("Core", "Адрес")), std::to_string(inst.address));
  html += Row(SayText(K5861_TEXT("Core", "Скорость, бод")), std::to_string(inst.baud));
  // A question mark shows that no text is held for the instrument, whereas an empty text would
  // leave the cell blank.
  html += Row(SayText(K5861_TEXT("Core", "Текст прибора")), inst.text.value_or("?"));
  html += Row(SayText(K5861_TEXT("Core", "Эталон")), record.fields.referenceStandard);
  html += Row(SayText(K5861_TEXT("Core", "Поверитель")), record.fields.name);
  html += Row(SayText(K5861_TEXT("Core", "Дата и время (UTC)")), TimeText(record.started));
  html +=
      Row(SayText(K5861_TEXT("Core", "Отсчётов в точке")), std::to_string(record.options.samples));
  html += Row(SayText(K5861_TEXT("Core", "Допуск, %")), Fixed(record.options.tolerancePercent, 3));
  html += "</table>\n";

  const std::string readingHeads[] = {
      SayText(K5861_TEXT("Core", "Среднее")),        SayText(K5861_TEXT("Core", "Мин.")),
      SayText(K5861_TEXT("Core", "Макс.")),          SayText(K5861_TEXT("Core", "СКО")),
      SayText(K5861_TEXT("Core", "Погрешность, %")), SayText(K5861_TEXT("Core", "Результат"))};
  // One flag for the whole table, since head and rows must agree on the columns: 2 + 6 = 8 without
  // calibration, 2 + 6 + 1 + 6 = 15 with it. It comes from the record and not from the single
  // points, so a point that was not calibrated still fills all 15.
  const bool asLeft = record.calibrated;
  html += "<table class=\"points\">\n<tr><th rowspan=\"2\">" +
          Html(SayText(K5861_TEXT("Core", "Канал"))) + "</th><th rowspan=\"2\">" +
          Html(SayText(K5861_TEXT("Core", "Эталонное значение"))) + "</th><th colspan=\"6\">" +
          Html(SayText(K5861_TEXT("Core", "До калибровки"))) + "</th>";
  if (asLeft)
    html += "<th rowspan=\"2\">" + Html(SayText(K5861_TEXT("Core", "Калибровка"))) +
            "</th><th colspan=\"6\">" + Html(SayText(K5861_TEXT("Core", "После калибровки"))) +
            "</th>";
  html += "</tr>\n<tr>";
  // The second head row holds only the reading columns; channel, reference value and calibration
  // span both rows and must not be repeated here.
  for (int stage = 0; stage < (asLeft ? 2 : 1); ++stage)
    for (const std::string& head : readingHeads) html += "<th>" + Html(head) + "</th>";
  html += "</tr>\n";
  for (const PointResult& p : record.points) {
    html += "<tr><td>" + Html(p.point.channel) + "</td><td class=\"num\">" +
            NumberText(p.point.reference) + "</td>" + ReadingCells(p.asFound);
    if (asLeft) {
      std::string calibration = CalibrationText(p.calibration);
      // The first command opens the bracket and the last closes it: codes 0x41 and 0x42 after a
      // sent calibration give "выполнена (0x41, 0x42)". Without commands the loop adds nothing,
      // brackets included.
      for (std::size_t i = 0; i < p.commands.size(); ++i)
        calibration += (i == 0 ? " (" : ", ") + CommandText(p.commands[i]) +
                       (i + 1 == p.commands.size() ? ")" : "");
      html += "<td>" + Html(calibration) + "</td>";
      // A point without a second reading gets one cell across six columns, which keeps the row at
      // full width.
      html += p.asLeft ? ReadingCells(p.asLeft)
                       : "<td colspan=\"6\" class=\"none\">" +
                             Html(SayText(K5861_TEXT("Core", "не измерено"))) + "</td>";
    }
    html += "</tr>\n";
  }
  html += "</table>\n";

  html += "<p class=\"verdict " + std::string(record.Passed() ? "pass" : "fail") + "\">" +
          Html(SayText(K5861_TEXT("Core", "Заключение:"))) + " " + Html(VerdictText(record)) +
          "</p>\n";
  html += "<table class=\"signatures\">\n<tr><td>" +
          Html(SayText(K5861_TEXT("Core", "Поверитель"))) + " ____________________</td><td>" +
          Html(SayText(K5861_TEXT("Core", "Подпись"))) + " ____________________</td><td>" +
          Html(SayText(K5861_TEXT("Core", "Дата"))) + " ______________</td></tr>\n</table>\n";
  html += "</body>\n</html>\n";
  return html;
}

std::string LogHeaderLine() {
  // The order is a contract with LogRows: 13 cells for record and point, 7 for the reading before
  // calibration, the outcome, 7 for the reading after it, and the point's pass, 29 in all. A
  // column added or moved here needs the same change there.
  const std::vector<std::string> header{"time",
                                        "address",
                                        "rate",
                                        "kind",
                                        "model",
                                        "firmware",
                                        "serial",
                                        "operator",
                                        "reference_standard",
                                        "channel",
                                        "reference",
                                        "samples",
                                        "tolerance_percent",
                                        "found_answered",
                                        "found_mean",
                                        "found_min",
                                        "found_max",
                                        "found_stdev",
                                        "found_error_percent",
                                        "found_pass",
                                        "calibration",
                                        "left_answered",
                                        "left_mean",
                                        "left_min",
                                        "left_max",
                                        "left_stdev",
                                        "left_error_percent",
                                        "left_pass",
                                        "pass"};
  return CsvLine(header);
}

// Writes one line per point and repeats the record's own data in each, so that a line can be read
// or filtered alone. A record without points gives an empty string.
std::string LogRows(const Record& record) {
  const InstrumentInfo& inst = record.instrument;
  std::string rows;
  for (const PointResult& p : record.points) {
    std::vector<std::string> cells{TimeText(record.started),
                                   std::to_string(inst.address),
                                   std::to_string(inst.baud),
                                   KindLetter(inst.kind),
                                   std::string(ModelOf(inst.kind)),
                                   std::to_string(inst.version),
                                   record.fields.serial,
                                   record.fields.name,
                                   record.fields.referenceStandard,
                                   p.point.channel,
                                   NumberText(p.point.reference),
                                   std::to_string(record.options.samples),
                                   NumberText(record.options.tolerancePercent)};
    // The returned vector lives until the loop ends, so its strings can be moved out of it instead
    // of copied.
    for (std::string& cell : ReadingLogCells(p.asFound)) cells.push_back(std::move(cell));
    cells.push_back(std::string(OutcomeName(p.calibration)));
    for (std::string& cell : ReadingLogCells(p.asLeft)) cells.push_back(std::move(cell));
    // This is the result of the single point; the verdict on the whole record is not part of the
    // log.
    cells.push_back(p.Passed() ? "true" : "false");
    rows += CsvLine(cells);
  }
  return rows;
}

bool AppendToLog(const std::string& path, const Record& record, std::string* error) {
  const std::filesystem::path fsPath = PathFromUtf8(path);
  std::error_code ec;
  // The header belongs only at the start, so it is written when the file does not exist yet or is
  // an empty regular file. A pipe or device exists without being a regular file and gets the rows
  // alone. A log begun with other columns keeps its old header. The error_code overloads keep
  // these queries from throwing.
  const bool fresh =
      !std::filesystem::exists(fsPath, ec) ||
      (std::filesystem::is_regular_file(fsPath, ec) && std::filesystem::file_size(fsPath, ec) == 0);
  // Header and rows are joined first, so a new log receives both through the same call.
  return WriteFile(fsPath, (fresh ? LogHeaderLine() : std::string()) + LogRows(record),
                   std::ios::app, error);
}

bool WriteTextFile(const std::string& path, std::string_view text, std::string* error) {
  // Truncation empties an existing file as it is opened, so nothing of a longer earlier text
  // remains behind the new one.
  return WriteFile(PathFromUtf8(path), text, std::ios::trunc, error);
}

}  // namespace k5861::verification
