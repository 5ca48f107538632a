// The digest records: for each file whose digests the program computed in
// full, what the file system said of it then, so that a later run can take
// the digests without reading the file again when nothing of that has
// changed. They live in one small text file of the work folder
// (kDigestRecordFileName):
//
//   game starter digest records 1
//   folder<TAB><the work folder, UTF-8>
//   <name><TAB><volume><TAB><id><TAB><size><TAB><last write><TAB><change><TAB><recorded><TAB><sha1><TAB><sha256>
//   ...
//   end<TAB><number of records><TAB><SHA-256 of every byte above this line>
//
// one line per file, each ending in LF. name is the file's path below the work
// folder in UTF-8; volume is the volume's serial number and id the file's
// 128-bit ID, in hex; size is in bytes; the three times are file times
// (100 ns since 1601, UTC) in decimal: the file's last-write and change times
// and when the record was made; sha1 and sha256 are hex, or "-" when that
// digest was not taken. A file that is truncated, damaged, of another format
// or of another folder is ignored as a whole.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/system/file_stamp.h"
#include "digest/file_digests.h"

namespace gs {

inline constexpr wchar_t kDigestRecordFileName[] = L"digest_records.txt";
// A record file larger than this is no record file of this program.
inline constexpr uint64_t kMaxDigestRecordBytes = uint64_t{64} << 20;

struct TDigestRecord {
  TFileStamp stamp;  // volume_keeps_stamps is not recorded
  int64_t recorded_at = 0;
  TFileDigests digests;

  friend bool operator==(const TDigestRecord&, const TDigestRecord&) = default;
};

// A record is never trusted for a file whose times lie this close to the
// moment it was recorded, or after it: a rewrite within the same tick of the
// file system's clock would keep the times that the record holds.
inline constexpr int64_t kRecordMargin = 2 * kFileTimeSecond;

// Whether record vouches for the file that now has stamp: the volume keeps
// stamps, every recorded field is as it was, both times lie at least the
// margin before the record was made, and the record has the digests asked for.
bool RecordHolds(const TDigestRecord& record, const TFileStamp& stamp, TDigestKinds kinds);

// The records by name below the work folder.
using TDigestRecords = std::map<std::string, TDigestRecord>;

// The records of a record file's text, when it is whole and of work_folder
// (compared exactly); otherwise why it was not (for the status log).
struct TReadRecords {
  std::optional<TDigestRecords> records;
  std::wstring fault;
};
TReadRecords ReadDigestRecords(std::string_view text, std::string_view work_folder);

// The text of a record file of work_folder holding records.
std::string DigestRecordText(const TDigestRecords& records, std::string_view work_folder);

}  // namespace gs
