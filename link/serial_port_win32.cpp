// The serial port on Windows: the communications API of the serial driver, whose read and
// write time-outs are exactly the ones SerialTimeouts describes.
#include <windows.h>

#include <cstring>

#include "link/serial_port.h"

namespace k5861 {

namespace {

// COM1..COM9 open by their plain names, COM10 and up only in the device namespace; the
// namespace form works for every number, so each COMn (the spooler lists it as "COMn:") gets it.
std::string DevicePath(const std::string& name) {
  std::string bare = name;
  if (!bare.empty() && bare.back() == ':') bare.pop_back();
  if (bare.size() > 3 && bare.compare(0, 3, "COM") == 0 &&
      bare.find_first_not_of("0123456789", 3) == std::string::npos)
    return "\\\\.\\" + bare;
  return name;
}

class Win32SerialPort final : public SerialPort {
 public:
  explicit Win32SerialPort(HANDLE handle) : handle_(handle) {}
  ~Win32SerialPort() override { CloseHandle(handle_); }

  int Read(std::uint8_t* buffer, int count) override {
    if (count <= 0) return 0;  // a negative count must not become a 4 GB read
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(count), &got, nullptr)) return Failed();
    return static_cast<int>(got);
  }

  int Write(const std::uint8_t* data, int count) override {
    if (count <= 0) return 0;
    DWORD written = 0;
    if (!WriteFile(handle_, data, static_cast<DWORD>(count), &written, nullptr)) return Failed();
    return static_cast<int>(written);
  }

  void DiscardInput() override { PurgeComm(handle_, PURGE_RXCLEAR); }

  SerialError LastError() const override { return lastError_; }

 private:
  int Failed() {
    lastError_ = SerialErrorFromSystem(static_cast<long>(GetLastError()));
    return -1;
  }

  HANDLE handle_;
  SerialError lastError_;
};

}  // namespace

std::unique_ptr<SerialPort> OpenSerialPort(const std::string& name, int baud,
                                           const SerialTimeouts& timeouts, SerialError* error) {
  if (name.empty()) {
    if (error) *error = SerialError{SerialErrorKind::NotFound, 0, "no port selected", {}, {}};
    return nullptr;
  }
  const HANDLE handle = CreateFileA(DevicePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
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

  // 8 data bits, no parity, one stop bit; every flag zero: no flow control of either kind,
  // DTR and RTS held off, no error character, no abort on error.
  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = static_cast<DWORD>(baud);
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  SetCommState(handle, &dcb);  // a refused setting leaves the driver's own; the port stays open

  COMMTIMEOUTS ct;
  std::memset(&ct, 0, sizeof ct);
  ct.ReadIntervalTimeout = static_cast<DWORD>(timeouts.readInterval);
  ct.ReadTotalTimeoutMultiplier = static_cast<DWORD>(timeouts.readTotalMultiplier);
  ct.ReadTotalTimeoutConstant = static_cast<DWORD>(timeouts.readTotalConstant);
  ct.WriteTotalTimeoutMultiplier = static_cast<DWORD>(timeouts.writeTotalMultiplier);
  ct.WriteTotalTimeoutConstant = static_cast<DWORD>(timeouts.writeTotalConstant);
  SetCommTimeouts(handle, &ct);

  return std::make_unique<Win32SerialPort>(handle);
}

}  // namespace k5861
