// The serial port on Windows: the communications API of the serial driver, whose read and
// write time-outs are exactly the ones SerialTimeouts describes.
#include "link/serial_port_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "link/serial_port.h"

namespace k5861 {

namespace {

class Win32SerialPort final : public SerialPort {
 public:
  Win32SerialPort(HANDLE handle, const COMMTIMEOUTS& timeouts)
      : handle_(handle), timeouts_(timeouts) {}
  ~Win32SerialPort() override { CloseHandle(handle_); }

  int Read(std::uint8_t* buffer, int count) override {
    if (count <= 0) return 0;  // a negative count must not become a 4 GB read
    int held = 0;
    if (held_) {
      // The byte WaitForInput took out of the driver comes first; the rest of the read runs
      // under the port's own time-outs, as it would have without the wait.
      buffer[0] = *held_;
      held_.reset();
      held = 1;
      if (count == 1) return 1;
    }
    DWORD got = 0;
    if (!ReadFile(handle_, buffer + held, static_cast<DWORD>(count - held), &got, nullptr)) {
      Failed();
      return held > 0 ? held : -1;  // the held byte is not lost; the next read fails
    }
    return held + static_cast<int>(got);
  }

  int Write(const std::uint8_t* data, int count) override {
    if (count <= 0) return 0;
    DWORD written = 0;
    if (!WriteFile(handle_, data, static_cast<DWORD>(count), &written, nullptr)) return Failed();
    if (written > 0) return static_cast<int>(written);
    // The driver reports a write that timed out as a success with what it got out; one that
    // got nothing out failed, as on every other system.
    lastError_ = SerialErrorFromSystem(ERROR_TIMEOUT);
    lastError_.kind = SerialErrorKind::TimedOut;
    return -1;
  }

  void DiscardInput() override {
    held_.reset();
    PurgeComm(handle_, PURGE_RXCLEAR);
  }

  // The driver has no wait for input on a handle opened for plain (not overlapped) I/O, so the
  // wait is a read of one byte under time-outs that end it as soon as a byte is in: interval and
  // multiplier MAXDWORD with a constant of `ms` (at once with nothing there when `ms` is 0). The
  // byte read is held for the next Read. The port's own time-outs are back before it returns.
  bool WaitForInput(int ms) override {
    if (held_) return true;
    COMMTIMEOUTS wait = timeouts_;
    wait.ReadIntervalTimeout = MAXDWORD;
    if (ms > 0) {
      wait.ReadTotalTimeoutMultiplier = MAXDWORD;
      wait.ReadTotalTimeoutConstant = static_cast<DWORD>(std::min<long long>(ms, MAXDWORD - 1));
    } else {
      wait.ReadTotalTimeoutMultiplier = 0;
      wait.ReadTotalTimeoutConstant = 0;
    }
    // A driver that refuses these time-outs cannot tell: the caller's Read decides.
    if (!SetCommTimeouts(handle_, &wait)) return true;
    std::uint8_t byte = 0;
    DWORD got = 0;
    const bool read = ReadFile(handle_, &byte, 1, &got, nullptr) != 0;
    const DWORD code = read ? 0 : GetLastError();
    SetCommTimeouts(handle_, &timeouts_);
    if (!read) {
      // Every failure of the wait is a lost port, as the callers expect of it.
      lastError_ = SerialErrorFromSystem(static_cast<long>(code));
      lastError_.kind = SerialErrorKind::HangUp;
      return false;
    }
    if (got == 0) return false;
    held_ = byte;
    return true;
  }

  SerialError LastError() const override { return lastError_; }

 private:
  int Failed() {
    lastError_ = SerialErrorFromSystem(static_cast<long>(GetLastError()));
    return -1;
  }

  HANDLE handle_;
  COMMTIMEOUTS timeouts_;
  std::optional<std::uint8_t> held_;  // taken by WaitForInput, not yet read
  SerialError lastError_;
};

}  // namespace

namespace detail {

// COM1..COM9 open by their plain names, COM10 and up only in the device namespace; the
// namespace form works for every number, so each COMn in any case (the spooler lists it as
// "COMn:") gets it.
std::string Win32DevicePath(const std::string& name) {
  std::string bare = name;
  if (!bare.empty() && bare.back() == ':') bare.pop_back();
  const auto isCom = [&bare] {
    if (bare.size() <= 3 || bare.find_first_not_of("0123456789", 3) != std::string::npos)
      return false;
    for (int i = 0; i < 3; ++i)
      if ((bare[static_cast<std::size_t>(i)] & ~0x20) != "COM"[i]) return false;
    return true;
  };
  if (isCom()) return "\\\\.\\" + bare;
  return name;
}

DCB Win32LineSettings(int baud) {
  // 8 data bits, no parity, one stop bit; no flow control of either kind, DTR and RTS held off,
  // no error character, no abort on error. Windows accepts only binary mode and distinct XON
  // and XOFF characters, so those carry the usual values (unused: flow control is off);
  // every other field is zero.
  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = static_cast<DWORD>(baud);
  dcb.fBinary = 1;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  return dcb;
}

}  // namespace detail

std::unique_ptr<SerialPort> OpenSystemSerialPort(const std::string& name, int baud,
                                                 const SerialTimeouts& timeouts,
                                                 SerialError* error) {
  if (name.empty()) {
    if (error) *error = SerialError{SerialErrorKind::NotFound, 0, "no port selected", {}, {}};
    return nullptr;
  }
  const HANDLE handle =
      CreateFileA(detail::Win32DevicePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();  // before anything else can overwrite it
    if (error) *error = SerialErrorFromSystem(static_cast<long>(code));
    return nullptr;
  }
  // Only a communications device can be a serial line: a character device whose driver
  // answers GetCommState (a printer port or the console is neither).
  DCB current;
  std::memset(&current, 0, sizeof current);
  current.DCBlength = sizeof(DCB);
  if (GetFileType(handle) != FILE_TYPE_CHAR || !GetCommState(handle, &current)) {
    CloseHandle(handle);
    if (error) *error = SerialError{SerialErrorKind::NotAPort, 0, "not a serial port", {}, {}};
    return nullptr;
  }

  DCB dcb = detail::Win32LineSettings(baud);
  SetCommState(handle, &dcb);  // a refused setting leaves the driver's own; the port stays open

  COMMTIMEOUTS ct;
  std::memset(&ct, 0, sizeof ct);
  ct.ReadIntervalTimeout = static_cast<DWORD>(timeouts.readInterval);
  ct.ReadTotalTimeoutMultiplier = static_cast<DWORD>(timeouts.readTotalMultiplier);
  ct.ReadTotalTimeoutConstant = static_cast<DWORD>(timeouts.readTotalConstant);
  ct.WriteTotalTimeoutMultiplier = static_cast<DWORD>(timeouts.writeTotalMultiplier);
  ct.WriteTotalTimeoutConstant = static_cast<DWORD>(timeouts.writeTotalConstant);
  SetCommTimeouts(handle, &ct);

  return std::make_unique<Win32SerialPort>(handle, ct);
}

}  // namespace k5861
