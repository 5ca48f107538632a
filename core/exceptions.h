// The program's exception classes. Every failure that reaches the user travels
// as one of these; the exception report shows Message() to the user, EAbort
// is dropped silently.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace gs {

class Exception : public std::exception {
 public:
  explicit Exception(std::wstring message) : message_(std::move(message)) {}
  const std::wstring& Message() const noexcept { return message_; }
  // UTF-8 form of the message, for diagnostics and test output only.
  const char* what() const noexcept override;

 private:
  std::wstring message_;
  mutable std::string what_;
};

// Ends an operation quietly: the exception report shows nothing for it.
class EAbort : public Exception {
 public:
  EAbort() : Exception(L"Operation aborted") {}
};

// A failed file routine (size query, read, write, close). ErrorCode() is the
// system's error code, or 100 for a read that came back short.
class EInOutError : public Exception {
 public:
  explicit EInOutError(int error_code);
  // With the system's own text for the failure.
  EInOutError(int error_code, std::wstring message) : Exception(std::move(message)), error_code_(error_code) {}
  int ErrorCode() const noexcept { return error_code_; }

 private:
  int error_code_;
};

// A file that could not be opened for reading: "ファイル <name> は開けません".
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::wstring& file_name);
};

// A file that could not be created: "ファイル <name> を作成できません".
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(const std::wstring& file_name);
};

class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// The message of EInOutError for a code: the Japanese text of the common codes,
// "I/O エラー (<code>)" for any other.
std::wstring InOutErrorMessage(int error_code);

// Result code of the read that found the file shorter than its size said.
inline constexpr int kReadPastEndError = 100;

}  // namespace gs

namespace gs {

// The text the exception report shows for a message: the message with "."
// appended when its last character sorts after "." by its first byte in the
// Japanese code page (every non-ASCII character does). So "File not found !"
// stays as it is and a sentence ending in a letter gets its full stop.
std::wstring ExceptionReportText(const std::wstring& message);

}  // namespace gs
