// The line file a backup writes: the lines configuration of export and modbus, each instrument an
// [[line.instrument]] table with what it holds (lines/lines_config.h reads it back).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lines/lines_config.h"
#include "plant/held.h"

namespace k5861::plant {

// One instrument of a backup.
struct BackupEntry {
  std::uint8_t address = 0;
  std::string name;  // its name in the file or list it came from; empty: none
  // What was read; none when nothing was (the identification went unanswered).
  std::optional<Held> held;
  // Why it, or a part of it, was not read ("no answer", "no answer: Kt, text"); empty when it was
  // read whole. Written as a comment beside it.
  std::string failure;
};

// One line of a backup: its keys as it was given (port, rate, name, fast, unit offset)
// and its instruments.
struct BackupLine {
  lines::LineConfig line;
  std::vector<BackupEntry> entries;
};

// `text` as a TOML basic string, quotes included.
std::string TomlString(std::string_view text);

// The file's text: `heading` as comment lines on top (when, from which port, by which version),
// the exporter's `listen` when given, then every line whose instruments were read, each
// instrument as a table of what it holds (its text without its padding; `baud` only when it
// differs from the line's). What was not read is a comment with its reason; a line of which
// nothing was read is a comment too. Empty when not one instrument was read.
std::string LineFileText(const std::vector<BackupLine>& lines, const std::string& heading,
                         const std::optional<std::string>& listen);

// Writes `text` to `path` whole or not at all: into a temporary file beside it, then renamed over
// it. False with the reason in `error` (the file as it was before) when that fails.
bool WriteFileWhole(const std::string& path, const std::string& text, std::string* error);

}  // namespace k5861::plant
