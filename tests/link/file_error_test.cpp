// The reasons of file errors: our own words per kind of failure with the system's code, never the
// system's text, said through the core's translator.
#include "link/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "link/texts.h"

namespace k5861 {
namespace {

struct TranslatorScope {
  ~TranslatorScope() { SetTextTranslator(nullptr); }
};

TEST(FileErrorReason, OurWordsPerKindWithTheSystemsCode) {
  struct Row {
    int code;
    std::string said;
  };
  const auto withCode = [](const char* words, int code) {
    return std::string(words) + " (код " + std::to_string(code) + ")";
  };
  const Row rows[] = {
      {ENOENT, withCode("нет такого файла или папки", ENOENT)},
      {EACCES, withCode("нет прав доступа", EACCES)},
      {EPERM, withCode("нет прав доступа", EPERM)},
      {ENOSPC, withCode("на диске нет места", ENOSPC)},
      {EFBIG, withCode("файл слишком велик", EFBIG)},
      {EISDIR, withCode("это папка", EISDIR)},
      {EROFS, withCode("диск только для чтения", EROFS)},
      {EMFILE, withCode("открыто слишком много файлов", EMFILE)},
      {EIO, withCode("ошибка ввода-вывода", EIO)},
      // A code without words of its own is an input/output error, its code kept.
      {EDOM, withCode("ошибка ввода-вывода", EDOM)},
      {0, "неизвестная ошибка"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    const std::string said = FileErrorReason(row.code);
    EXPECT_EQ(said, row.said);
    if (row.code != 0) {
      EXPECT_EQ(said.find(std::strerror(row.code)), std::string::npos);
    }
  }
}

TEST(FileErrorReason, SaidThroughTheTranslator) {
  TranslatorScope scope;
  SetTextTranslator([](std::string_view text) {
    if (text == "нет такого файла или папки") return std::string("no such file or folder");
    if (text == "код %1") return std::string("code %1");
    return std::string(text);
  });
  EXPECT_EQ(FileErrorReason(ENOENT),
            "no such file or folder (code " + std::to_string(ENOENT) + ")");
}

}  // namespace
}  // namespace k5861
