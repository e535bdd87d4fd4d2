/*
 * Turns errno codes into phrases for the operator and converts file names between UTF-8 and
 * filesystem paths. WordsFor only picks the phrase; FileErrorReason passes it through SayText
 * while building the message.
 */
#include "link/file_error.h"

#include <cerrno>

#include "link/texts.h"

namespace k5861 {
namespace {

// The words for a code; null for one without words of its own (an input/output error then).
const char* WordsFor(int code) {
  switch (code) {
    case ENOENT:
      return K5861_TEXT("Core", "нет такого файла или папки");
    case ENOTDIR:
      return K5861_TEXT("Core", "часть пути не папка");
    case EACCES:
    case EPERM:
      return K5861_TEXT("Core", "нет прав доступа");
    case EROFS:
      return K5861_TEXT("Core", "диск только для чтения");
    case ENOSPC:
      return K5861_TEXT("Core", "на диске нет места");
#ifdef EDQUOT
    // Not every platform defines this code, hence the guard.
    case EDQUOT:
      return K5861_TEXT("Core", "исчерпана дисковая квота");
#endif
    case EFBIG:
      return K5861_TEXT("Core", "файл слишком велик");
    case EISDIR:
      return K5861_TEXT("Core", "это папка");
    case ENAMETOOLONG:
      return K5861_TEXT("Core", "слишком длинное имя");
    case EMFILE:
    case ENFILE:
      return K5861_TEXT("Core", "открыто слишком много файлов");
    case EBUSY:
      return K5861_TEXT("Core", "файл занят другой программой");
    case EBADF:
      return K5861_TEXT("Core", "файл не открыт");
    default:
      return nullptr;
  }
}

}  // namespace

std::string FileErrorReason(int code) {
  if (code == 0) return SayText(K5861_TEXT("Core", "неизвестная ошибка"));
  const char* words = WordsFor(code);
  // On Linux, ENOSPC gives the disk-full phrase with code 28, and EIO, which has no case above,
  // the general phrase with code 5.
  return SayText(words != nullptr ? words : K5861_TEXT("Core", "ошибка ввода-вывода")) + " (" +
         SayText(K5861_TEXT("Core", "код %1"), {std::to_string(code)}) + ")";
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  // The char8_t string tells path that the bytes are UTF-8; a plain std::string would be taken in
  // the platform's narrow encoding, which on Windows may differ.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace k5861
