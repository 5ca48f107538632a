/*
 * Turns names from update information lines into full paths of the work folder, and throws before
 * any file is touched when a name fails its checks.
 */
#include "run/work_folder.h"

#include <optional>

#include "core/exceptions.h"
#include "core/system/shift_jis_text.h"
#include "update_info/local_names.h"

namespace gs {

std::wstring LocalFileOf(const std::wstring& work_dir, const std::string& url) {
  const std::string name = UrlToFileName(url);
  const std::optional<std::wstring> checked = DecodeShiftJisName(name);
  // The error names the file through DecodeShiftJis of the raw bytes, because checked is empty
  // when the bytes failed to decode.
  if (!checked || IsReservedFileName(*checked)) throw EFCreateError(work_dir + DecodeShiftJis(name));
  return work_dir + *checked;
}

std::wstring StartFileOf(const std::wstring& work_dir, const std::string& name) {
  const std::optional<std::wstring> checked = DecodeShiftJisName(name);
  if (!checked) {
    throw Exception(L"実行ファイル名 " + DecodeShiftJis(name) + L" に Shift-JIS の文字でないバイトがあります");
  }
  // The device test looks only at the last segment, while StaysInsideWorkFolder gets the whole
  // decoded name.
  if (!StaysInsideWorkFolder(*checked) || IsDeviceName(LastSegment(*checked))) {
    throw Exception(L"実行ファイル " + DecodeShiftJis(name) + L" はゲームのフォルダの外にあります");
  }
  return work_dir + *checked;
}

}  // namespace gs
