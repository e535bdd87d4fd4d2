// The Windows port layer's own rules: the names CreateFileA gets and the line settings.
#include "link/serial_port_win32.h"

#include <gtest/gtest.h>

namespace k5861 {
namespace {

TEST(SerialPortWin32, EveryComNameOpensInTheDeviceNamespace) {
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"COM1", "\\\\.\\COM1"},   {"COM12", "\\\\.\\COM12"},
      {"com12", "\\\\.\\com12"}, {"Com3:", "\\\\.\\Com3"},
      {"COM2:", "\\\\.\\COM2"},  {"COM", "COM"},
      {"COMX", "COMX"},          {"COM1a", "COM1a"},
      {"LPT1:", "LPT1:"},        {"\\\\.\\COM4", "\\\\.\\COM4"},
      {"CON1", "CON1"},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::Win32DevicePath(c.name), c.path) << c.name;
}

// Windows refuses a record with fBinary 0 or XonChar equal to XoffChar: the rate and 8N1 would
// then silently stay the driver's.
TEST(SerialPortWin32, LineSettingsAreOnesWindowsAccepts) {
  const DCB dcb = detail::Win32LineSettings(19200);
  EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
  EXPECT_EQ(dcb.BaudRate, 19200u);
  EXPECT_EQ(dcb.fBinary, 1u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.XonChar, 0x11);
  EXPECT_EQ(dcb.XoffChar, 0x13);
  // No flow control of either kind, DTR and RTS off, no error character, no abort on error.
  EXPECT_EQ(dcb.fOutxCtsFlow | dcb.fOutxDsrFlow | dcb.fDtrControl | dcb.fDsrSensitivity |
                dcb.fOutX | dcb.fInX | dcb.fErrorChar | dcb.fNull | dcb.fRtsControl |
                dcb.fAbortOnError | dcb.fParity,
            0u);
  EXPECT_EQ(dcb.XonLim | dcb.XoffLim, 0);
}

}  // namespace
}  // namespace k5861
