// What the window shows of the fetcher's transfers and pauses: the status
// label and the start and abort buttons. It only shows; the fetcher decides
// what.
#pragma once

#include <cstdint>
#include <string>

namespace gs {

class TTransferView {
 public:
  virtual ~TTransferView() = default;
  // A transfer begins: the start button off, the abort button on, the label
  // showing text.
  virtual void TransferBegins(const std::wstring& text) = 0;
  // It has ended: the buttons as at rest.
  virtual void TransferEnds() = 0;
  // The pause before a retry begins and ends: the abort button on, then off.
  virtual void PauseBegins() = 0;
  virtual void PauseEnds() = 0;
  // The status label's text.
  virtual void ShowLabel(const std::wstring& text) = 0;
  // The shown transfer took in a header line: a "." more on the label.
  virtual void ShowHeaderLine() {}
  // The shown transfer stored a block of body: the count so far.
  virtual void ShowReceived(int64_t count) { (void)count; }
};

}  // namespace gs
