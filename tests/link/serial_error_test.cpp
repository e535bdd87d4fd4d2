// The port errors: the system codes they come from and what the operator reads.
#include "link/serial_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>

namespace k5861 {
namespace {

// Checks a port error from both ends: built from a system code, and turned into words for the
// operator or a log. The first test feeds errno values through SerialErrorFromSystem; the second
// builds its errors by hand, so the message is checked apart from that mapping; the third compares
// names and words across the kinds. The tests share no state and need no order.
TEST(SerialError, SystemCodesMapToTheirKind) {
  const struct {
    int code;
    SerialErrorKind kind;
  } rows[] = {
      {ENOENT, SerialErrorKind::NotFound},  {ENXIO, SerialErrorKind::NotFound},
      {ENODEV, SerialErrorKind::NotFound},  {EACCES, SerialErrorKind::Permission},
      {EPERM, SerialErrorKind::Permission}, {EBUSY, SerialErrorKind::Busy},
      {EWOULDBLOCK, SerialErrorKind::Busy}, {ENOTTY, SerialErrorKind::NotAPort},
      {EIO, SerialErrorKind::HangUp},       {ETIMEDOUT, SerialErrorKind::TimedOut},
      {EINVAL, SerialErrorKind::Io},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    const SerialError error = SerialErrorFromSystem(row.code);
    EXPECT_EQ(error.kind, row.kind);
    EXPECT_EQ(error.code, row.code);
    // The expected text comes from the same C library at run time, so the check does not depend on
    // the platform's wording.
    EXPECT_EQ(error.text, std::strerror(row.code));
  }
}

TEST(SerialError, OpenMessageSaysWhereWhyAndWhatToDo) {
  const std::string first = "Ошибка подключения к СОМ-порту\n";
  const struct {
    const char* what;
    std::string port;
    // Filled by position: kind, code, system text, owning group, holder. The kind picks the
    // advice, not the code: the COM3 row pairs Busy with 5 and still reads as a port in use.
    SerialError error;
    // The heading, then "port: system text", then advice for the kind. An empty port drops the
    // middle line, and Io ends without advice.
    std::string text;
  } rows[] = {
      {"nothing selected",
       "",
       {SerialErrorKind::NotFound, 0, "no port selected", {}, {}},
       first + "Порт не выбран: выберите его в списке портов."},
      {"unplugged",
       "/dev/ttyUSB0",
       {SerialErrorKind::NotFound, ENOENT, "No such file or directory", {}, {}},
       first + "/dev/ttyUSB0: No such file or directory\n"
               "Адаптер отключён или переименован? Проверьте подключение и выберите порт заново."},
      {"permission",
       "/dev/ttyS0",
       {SerialErrorKind::Permission, EACCES, "Permission denied", "dialout", {}},
       first + "/dev/ttyS0: Permission denied\n"
               "Порт принадлежит группе «dialout»: добавьте своего пользователя в эту группу и "
               "войдите в систему заново."},
      {"permission, group unknown",
       "/dev/ttyS0",
       {SerialErrorKind::Permission, EACCES, "Permission denied", {}, {}},
       first + "/dev/ttyS0: Permission denied\n"
               "Добавьте своего пользователя в группу, которой принадлежит порт, и войдите в "
               "систему заново."},
      {"busy",
       "/dev/ttyACM0",
       {SerialErrorKind::Busy, EBUSY, "Device or resource busy", {}, "ModemManager (PID 812)"},
       first + "/dev/ttyACM0: Device or resource busy\n"
               "Порт занят программой ModemManager (PID 812): закройте её и повторите."},
      {"busy, holder unknown",
       "COM3",
       {SerialErrorKind::Busy, 5, "Access is denied", {}, {}},
       first + "COM3: Access is denied\nПорт занят другой программой: закройте её и повторите."},
      {"not a port",
       "/dev/zero",
       {SerialErrorKind::NotAPort, ENOTTY, "not a serial port", {}, {}},
       first + "/dev/zero: not a serial port\nЭто не последовательный порт: выберите другой."},
      {"other",
       "/dev/ttyS1",
       {SerialErrorKind::Io, EINVAL, "Invalid argument", {}, {}},
       first + "/dev/ttyS1: Invalid argument"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(PortOpenMessage(row.port, row.error), row.text);
  }
}

// Every kind has its own name for logs and its own words for the operator, in one table.
TEST(SerialError, EveryKindHasItsNameAndWords) {
  // Kept by hand: a kind added to the enum goes unchecked until it is listed here.
  const SerialErrorKind kinds[] = {
      SerialErrorKind::None,   SerialErrorKind::NotFound, SerialErrorKind::Permission,
      SerialErrorKind::Busy,   SerialErrorKind::NotAPort, SerialErrorKind::Io,
      SerialErrorKind::HangUp, SerialErrorKind::TimedOut,
  };
  // The sets drop duplicates but hold only views, so the texts must outlive the loop.
  std::set<std::string_view> names, words;
  for (const SerialErrorKind kind : kinds) {
    names.insert(SerialErrorName(kind));
    words.insert(SerialErrorWords(kind));
  }
  // Two kinds sharing a name would leave 7 entries for 8 kinds.
  EXPECT_EQ(names.size(), std::size(kinds));
  EXPECT_EQ(words.size(), std::size(kinds));
  // The size check alone would miss this: one kind named "unknown" beside seven proper names still
  // makes eight.
  EXPECT_EQ(names.count("unknown"), 0u);
  EXPECT_EQ(SerialErrorName(SerialErrorKind::HangUp), "hang-up");
  EXPECT_EQ(SerialErrorWords(SerialErrorKind::HangUp), "устройство отключено");
}

}  // namespace
}  // namespace k5861
