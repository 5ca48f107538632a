#include "httpcli/line_reader.h"

namespace gs {

TLineResult TLineReader::Take(std::string_view& input) {
  if (complete_) Clear();
  const size_t lf = input.find('\n');
  const size_t taken = lf == std::string_view::npos ? input.size() : lf + 1;
  // Never hold more than the limit and a CR: a hostile peer cannot make the
  // buffer grow past that.
  if (buffer_.size() + taken > max_length_ + 2) return TLineResult::kTooLong;
  buffer_.append(input.substr(0, taken));
  input.remove_prefix(taken);
  if (lf == std::string_view::npos) {
    return buffer_.size() > max_length_ + 1 ? TLineResult::kTooLong : TLineResult::kNeedMore;
  }
  raw_size_ = buffer_.size();
  buffer_.pop_back();
  if (!buffer_.empty() && buffer_.back() == '\r') buffer_.pop_back();
  if (buffer_.size() > max_length_) return TLineResult::kTooLong;
  complete_ = true;
  return TLineResult::kLine;
}

std::string_view TLineReader::Line() const { return buffer_; }

void TLineReader::Clear() {
  buffer_.clear();
  raw_size_ = 0;
  complete_ = false;
}

}  // namespace gs
