// GetLastError() to SerialError, once for every Win32 call of the port layer.
#include <windows.h>

#include <iterator>

#include "link/serial_error.h"

namespace k5861 {

namespace {

// The system's text for `code`, in UTF-8 like every other string of the program (the ANSI
// version would hand back the local code page, Cyrillic included).
std::string SystemText(DWORD code) {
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
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
    result.pop_back();
  return result.empty() ? "error " + std::to_string(code) : result;
}

}  // namespace

namespace {

using enum SerialErrorKind;

constexpr SystemCodeKind kKinds[] = {
    {ERROR_FILE_NOT_FOUND, NotFound},
    {ERROR_PATH_NOT_FOUND, NotFound},
    {ERROR_INVALID_NAME, NotFound},
    {ERROR_BAD_UNIT, NotFound},
    {ERROR_ACCESS_DENIED, Busy},  // a COM port opens exclusively: someone else has it
    {ERROR_SHARING_VIOLATION, Busy},
    {ERROR_BUSY, Busy},
    {ERROR_INVALID_FUNCTION, NotAPort},  // GetCommState on a handle that is no serial line
    {ERROR_NOT_SUPPORTED, NotAPort},
    {ERROR_DEVICE_NOT_CONNECTED, HangUp},  // what a pulled USB adapter's handle answers
    {ERROR_DEVICE_REMOVED, HangUp},
    {ERROR_BAD_COMMAND, HangUp},
    {ERROR_GEN_FAILURE, HangUp},
    {ERROR_OPERATION_ABORTED, HangUp},
    {ERROR_SEM_TIMEOUT, TimedOut},
    {WAIT_TIMEOUT, TimedOut},
};

}  // namespace

SerialError SerialErrorFromSystem(long code) {
  return SerialErrorByTable(code, SystemText(static_cast<DWORD>(code)), kKinds, std::size(kKinds));
}

}  // namespace k5861
