/*
 * Receives a download into a file opened with no sharing and CREATE_ALWAYS, so an existing file is
 * emptied; a failed open leaves an invalid handle that IsOpen reports. Write and Truncate throw
 * EInOutError with the system error code, while Size returns 0 when the size cannot be read.
 */
#include "http_bench/file_receive_stream.h"

#include "core/exceptions.h"

namespace gs {

TFileReceiveStream::TFileReceiveStream(const std::wstring& name)
    : file_(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                        0,  // shared with nobody
                        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

TFileReceiveStream::~TFileReceiveStream() {
  if (IsOpen()) CloseHandle(file_);
}

void TFileReceiveStream::Write(const char* data, size_t size) {
  DWORD written = 0;
  if (!WriteFile(file_, data, static_cast<DWORD>(size), &written, nullptr)) {
    const int error = static_cast<int>(GetLastError());
    throw EInOutError(error);
  }
  // A write that reports success but writes fewer bytes than asked is also thrown as an error.
  if (written != size) throw EInOutError(101);
}

int64_t TFileReceiveStream::Size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file_, &size)) return 0;
  return size.QuadPart;
}

// Moves the file pointer to size and ends the file there, so later writes continue from the new
// end.
void TFileReceiveStream::Truncate(int64_t size) {
  LARGE_INTEGER position;
  position.QuadPart = size;
  if (!SetFilePointerEx(file_, position, nullptr, FILE_BEGIN) || !SetEndOfFile(file_)) {
    const int error = static_cast<int>(GetLastError());
    throw EInOutError(error);
  }
}

}  // namespace gs
