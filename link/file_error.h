// Why a file could not be opened, read or written, in the operator's words: our own text for each
// kind of failure, said through SayText (so a window or a run shows it in its language), with the
// system's code in parentheses, e.g. "нет такого файла или папки (код 2)". The system's own text
// (strerror) is in the language of the machine, which need not be the program's. Beside it, the
// path of a file named in UTF-8, as the program's files are named everywhere.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace k5861 {

// `code` is errno as the C library left it after the failed call; 0 when nothing reported one.
std::string FileErrorReason(int code);

// The file `utf8` names (UTF-8 on every system: on Windows it becomes the wide name).
std::filesystem::path PathFromUtf8(std::string_view utf8);
// The name of `path` in UTF-8 (its reverse).
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace k5861
