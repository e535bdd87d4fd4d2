// The serial port on Windows: the communications API of the serial driver, whose read and
// write time-outs are exactly the ones SerialTimeouts describes.
#include <windows.h>

#include <cstring>

#include "link/serial_port.h"

namespace k5861 {

namespace {

// The system's text for `code`, in UTF-8 like every other string of the program (the ANSI
// version would hand back the local code page, Cyrillic included).
std::string ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result;
  if (length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    if (size > 0)
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr,
                          nullptr);
  }
  if (text) LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
    result.pop_back();
  return result.empty() ? "error " + std::to_string(code) : result;
}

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
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(count), &got, nullptr)) return -1;
    return static_cast<int>(got);
  }

  int Write(const std::uint8_t* data, int count) override {
    if (count <= 0) return 0;
    DWORD written = 0;
    if (!WriteFile(handle_, data, static_cast<DWORD>(count), &written, nullptr)) return -1;
    return static_cast<int>(written);
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<SerialPort> OpenSerialPort(const std::string& name, int baud,
                                           const SerialTimeouts& timeouts, std::string* error) {
  if (name.empty()) {
    if (error) *error = "no port selected";
    return nullptr;
  }
  const HANDLE handle = CreateFileA(DevicePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();  // before anything else can overwrite it
    if (error) *error = name + ": " + ErrorText(code);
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
