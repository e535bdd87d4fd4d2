/*
 * Builds a backup's text in memory and puts it on disk in one step. LineFileText walks the lines
 * and either writes an instrument's table or turns its failure into a comment, so what was not
 * read stays visible without becoming configuration. An empty result tells the caller that there
 * is nothing worth writing. WriteFileWhole is independent of the format and replaces the target
 * only after the new content is complete.
 */
#include "plant/line_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "link/file_error.h"
#include "link/kinds.h"
#include "link/number_text.h"
#include "link/texts.h"
#include "link/user_text_frames.h"

namespace k5861::plant {
namespace {

void InstrumentTable(std::string& out, const BackupEntry& entry, int lineBaud) {
  // Needs an entry that passed Readable: both `held` and the kind found below are used without a
  // check.
  const Held& held = *entry.held;
  const KindInfo* kind = FindKind(held.identity.kind);
  out += "\n[[line.instrument]]\n";
  out += "address = " + std::to_string(entry.address) + "\n";
  if (held.baud != lineBaud) out += "baud = " + std::to_string(held.baud) + "\n";
  out += "kind = " + TomlString(std::string(1, static_cast<char>(kind->letter))) + "\n";
  out += "model = " + TomlString(kind->model) + "\n";
  out += "firmware = " + std::to_string(held.identity.version) + "\n";
  if (held.text) out += "text = " + TomlString(UserTextWithoutPadding(*held.text)) + "\n";
  const std::vector<SettingSlot> slots = SettingSlots(kind->letter);
  // Slots and values run in parallel. A setting without a value is left out, so the file makes no
  // claim about it.
  for (std::size_t i = 0; i < slots.size() && i < held.settings.size(); ++i)
    if (held.settings[i]) out += slots[i].name + " = " + NumberText(*held.settings[i]) + "\n";
  if (!entry.name.empty()) out += "name = " + TomlString(entry.name) + "\n";
  if (!entry.failure.empty()) out += "# " + entry.failure + "\n";
}

bool Readable(const BackupEntry& entry) {
  return entry.held && IsKnownKind(entry.held->identity.kind);
}

}  // namespace

std::string TomlString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string LineFileText(const std::vector<BackupLine>& lines, const std::string& heading,
                         const std::optional<std::string>& listen) {
  std::string out;
  std::size_t start = 0;
  // An empty line inside the heading still gets its comment sign, but a newline at the end adds no
  // further line: "a\n\nb\n" gives three comment lines.
  while (start < heading.size()) {
    const std::size_t end = heading.find('\n', start);
    out += "# " + heading.substr(start, end == std::string::npos ? end : end - start) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (listen) out += "listen = " + TomlString(*listen) + "\n";
  bool any = false;
  for (const BackupLine& backup : lines) {
    const lines::LineConfig& line = backup.line;
    bool read = false;
    for (const BackupEntry& entry : backup.entries) read = read || Readable(entry);
    // With no readable instrument the table header and its keys are all commented out together. A
    // bare key left active would otherwise attach to the table before it.
    const std::string lead = read ? "" : "# ";
    out += "\n" + lead + "[[line]]\n";
    if (!read) out += "# " + SayText("nothing of this line was read") + "\n";
    if (!line.name.empty()) out += lead + "name = " + TomlString(line.name) + "\n";
    out += lead + "port = " + TomlString(line.port) + "\n";
    out += lead + "baud = " + std::to_string(line.baud) + "\n";
    if (line.fast) out += lead + "fast = true\n";
    if (line.unitOffset != 0)
      out += lead + "unit_offset = " + std::to_string(line.unitOffset) + "\n";
    for (const BackupEntry& entry : backup.entries) {
      if (Readable(entry)) {
        InstrumentTable(out, entry, line.baud);
      } else {
        out += "# " +
               SayText("address %1 left out: %2", {std::to_string(entry.address), entry.failure}) +
               "\n";
      }
    }
    any = any || read;
  }
  return any ? out : std::string();
}

bool WriteFileWhole(const std::string& path, const std::string& text, std::string* error) {
  namespace fs = std::filesystem;
  const fs::path target = PathFromUtf8(path);
  fs::path temporary = target;
  // The temporary file sits in the target's own directory, so the rename stays within one file
  // system and needs no copy.
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    errno = 0;
    out << text;
    // Closing flushes the buffer, so a full disk may show only here. The stream is therefore
    // tested after the close, and the file is no longer open when it is renamed.
    out.close();
    if (!out) {
      if (error) *error = path + ": " + FileErrorReason(errno);
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code failure;
  fs::rename(temporary, target, failure);
  if (failure) {
    if (error) *error = path + ": " + FileErrorReason(failure.value());
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
  }
  return true;
}

}  // namespace k5861::plant
