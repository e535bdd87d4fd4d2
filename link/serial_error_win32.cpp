// GetLastError() to SerialError, once for every Win32 call of the port layer.
#include <windows.h>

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
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
    result.pop_back();
  return result.empty() ? "error " + std::to_string(code) : result;
}

}  // namespace

SerialError SerialErrorFromSystem(long code) {
  SerialError error;
  error.code = code;
  error.text = SystemText(static_cast<DWORD>(code));
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_UNIT:
      error.kind = SerialErrorKind::NotFound;
      break;
    case ERROR_ACCESS_DENIED:  // a COM port opens exclusively: someone else has it
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      error.kind = SerialErrorKind::Busy;
      break;
    case ERROR_INVALID_FUNCTION:  // GetCommState on a handle that is no serial line
    case ERROR_NOT_SUPPORTED:
      error.kind = SerialErrorKind::NotAPort;
      break;
    case ERROR_DEVICE_NOT_CONNECTED:  // what a pulled USB adapter's handle answers
    case ERROR_DEVICE_REMOVED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
      error.kind = SerialErrorKind::HangUp;
      break;
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT:
      error.kind = SerialErrorKind::TimedOut;
      break;
    default:
      error.kind = SerialErrorKind::Io;
      break;
  }
  return error;
}

}  // namespace k5861
