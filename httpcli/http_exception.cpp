/*
 * Keeps the reason phrase in bytes and, widened byte by byte, as the message.
 */
#include "httpcli/http_exception.h"

#include "core/text.h"

namespace gs {

EHttpException::EHttpException(std::string reason_phrase, int error_code)
    : Exception(Latin1ToWide(reason_phrase)), reason_phrase_(std::move(reason_phrase)), error_code_(error_code) {}

}  // namespace gs
