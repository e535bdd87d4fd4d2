/*
 * Turns a system code into an error value through a platform's table, and error values into words:
 * short English for logs, translatable text for the operator. The open-failure message takes its
 * reason line from SerialErrorReason, which asks a process-wide sayer first and falls back to the
 * error's own text. That sayer is read and replaced without a lock, so set it before other threads
 * start reporting errors.
 */
#include "link/serial_error.h"

#include "link/texts.h"

namespace k5861 {

SerialError SerialErrorByTable(long code, std::string text, const SystemCodeKind* table,
                               std::size_t rows) {
  SerialError error;
  error.code = code;
  error.text = std::move(text);
  // Set before the search, so a code without a row keeps it: with the POSIX table ENOENT becomes
  // NotFound, while EINVAL stays Io. Code 0 has no row either and so still tests as an error. The
  // search stops at the first match, so where two rows share a code the earlier one decides.
  error.kind = SerialErrorKind::Io;
  for (std::size_t i = 0; i < rows; ++i)
    if (table[i].code == code) {
      error.kind = table[i].kind;
      break;
    }
  return error;
}

namespace {

// Each kind's words: a short English name for logs and test output, and the words an operator
// reads, written in Russian and said in the program's language through SayText.
struct KindWords {
  SerialErrorKind kind;
  std::string_view name;
  std::string_view words;
};

// Rows are found by kind, so their order is free. A new kind needs a row here, or logs will call
// it "unknown".
constexpr KindWords kKindWords[] = {
    {SerialErrorKind::None, "no error", K5861_TEXT("Core", "нет ошибки")},
    {SerialErrorKind::NotFound, "not found", K5861_TEXT("Core", "нет такого устройства")},
    {SerialErrorKind::Permission, "permission denied", K5861_TEXT("Core", "нет прав доступа")},
    {SerialErrorKind::Busy, "busy", K5861_TEXT("Core", "порт занят")},
    {SerialErrorKind::NotAPort, "not a serial port",
     K5861_TEXT("Core", "не последовательный порт")},
    {SerialErrorKind::Io, "I/O error", K5861_TEXT("Core", "ошибка ввода-вывода")},
    {SerialErrorKind::HangUp, "hang-up", K5861_TEXT("Core", "устройство отключено")},
    {SerialErrorKind::TimedOut, "timed out", K5861_TEXT("Core", "время ожидания истекло")},
};

const KindWords* WordsOf(SerialErrorKind kind) {
  for (const KindWords& row : kKindWords)
    if (row.kind == kind) return &row;
  return nullptr;
}

}  // namespace

std::string_view SerialErrorName(SerialErrorKind kind) {
  const KindWords* row = WordsOf(kind);
  return row != nullptr ? row->name : "unknown";
}

std::string_view SerialErrorWords(SerialErrorKind kind) {
  const KindWords* row = WordsOf(kind);
  return row != nullptr ? row->words : K5861_TEXT("Core", "неизвестная ошибка");
}

namespace {
// A local static is built on first use, so a sayer can be set even during another file's static
// initialization.
SerialReasonSayer& reasonSayer() {
  static SerialReasonSayer sayer;
  return sayer;
}
}  // namespace

void SetSerialReasonSayer(SerialReasonSayer sayer) { reasonSayer() = std::move(sayer); }

std::string SerialErrorReason(const SerialError& error) {
  // An empty std::function tests false here; calling it would throw.
  if (reasonSayer()) return reasonSayer()(error);
  return error.text.empty() ? std::string(SerialErrorName(error.kind)) : error.text;
}

std::string PortOpenMessage(const std::string& port, const SerialError& error) {
  std::string message = SayText(kPortOpenError);
  // Without a port there is no path to name, so the message ends after two lines and `error` is
  // not looked at.
  if (port.empty())
    return message + "\n" +
           SayText(K5861_TEXT("Core", "Порт не выбран: выберите его в списке портов."));
  message += "\n" + port + ": " + SerialErrorReason(error);
  switch (error.kind) {
    case SerialErrorKind::NotFound:
      message += "\n" + SayText(K5861_TEXT("Core",
                                           "Адаптер отключён или переименован? Проверьте "
                                           "подключение и выберите порт заново."));
      break;
    case SerialErrorKind::Permission:
      if (error.ownerGroup.empty())
        message += "\n" + SayText(K5861_TEXT("Core",
                                             "Добавьте своего пользователя в группу, "
                                             "которой принадлежит порт, и войдите в "
                                             "систему заново."));
      else
        message += "\n" + SayText(K5861_TEXT("Core",
                                             "Порт принадлежит группе «%1»: добавьте "
                                             "своего пользователя в эту группу и войдите "
                                             "в систему заново."),
                                  {error.ownerGroup});
      break;
    case SerialErrorKind::Busy:
      if (error.holder.empty())
        message += "\n" + SayText(K5861_TEXT("Core",
                                             "Порт занят другой программой: закройте её "
                                             "и повторите."));
      else
        message += "\n" + SayText(K5861_TEXT("Core",
                                             "Порт занят программой %1: закройте её и "
                                             "повторите."),
                                  {error.holder});
      break;
    case SerialErrorKind::NotAPort:
      message +=
          "\n" + SayText(K5861_TEXT("Core", "Это не последовательный порт: выберите другой."));
      break;
    // Io, HangUp and TimedOut have no advice of their own: the message ends after the reason line.
    default:
      break;
  }
  return message;
}

}  // namespace k5861
