// The failure of a get operation: an error answer of the server or a failure
// the client found itself.
#pragma once

#include <string>

#include "core/exceptions.h"

namespace gs {

class EHttpException : public Exception {
 public:
  // The message is the reason phrase, its bytes taken one character each.
  EHttpException(std::string reason_phrase, int error_code);

  // The status code of the failed transfer.
  int ErrorCode() const noexcept { return error_code_; }
  // The reason phrase as the client holds it, in bytes.
  const std::string& ReasonPhrase() const noexcept { return reason_phrase_; }

 private:
  std::string reason_phrase_;
  int error_code_;
};

}  // namespace gs
