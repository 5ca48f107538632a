#include "digest/file_checks.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "core/exceptions.h"
#include "core/screen_cursor.h"
#include "core/text.h"

namespace gs {
namespace {

// What the file system says of the file now, without reading it.
std::optional<TFileStamp> StampNow(const std::wstring& path) { return FileStampOf(std::filesystem::path(path)); }

// The name of a file below work_dir, as records name it; nullopt for a file
// outside it.
std::optional<std::string> NameBelow(const std::wstring& work_dir, const std::wstring& path) {
  if (work_dir.empty() || path.size() <= work_dir.size() || path.compare(0, work_dir.size(), work_dir) != 0) {
    return std::nullopt;
  }
  return WideToUtf8(std::wstring_view(path).substr(work_dir.size()));
}

// How often a file is read for one line at most: once ahead, once again when
// that read no longer stands for the file.
constexpr int kReadAttempts = 2;

}  // namespace

TFileChecks::TFileChecks(TDigestKinds kinds, TDigestWorkers::TWake wake, size_t thread_count, TClock now)
    : kinds_(kinds), wake_(std::move(wake)), thread_count_(thread_count), now_(std::move(now)) {}

std::optional<std::string> TFileChecks::NameOf(const std::wstring& path) const { return NameBelow(work_dir_, path); }

std::optional<std::wstring> TFileChecks::Begin(const std::wstring& work_dir,
                                               const std::optional<std::string>& record_text,
                                               const std::vector<std::wstring>& paths,
                                               TDigestWorkers::TAlsoFed also_fed) {
  Drop();
  work_dir_ = work_dir;
  also_fed_ = std::move(also_fed);
  std::optional<std::wstring> note;
  if (record_text) {
    TReadRecords read = ReadDigestRecords(*record_text, WideToUtf8(work_dir_));
    if (read.records) {
      records_ = std::move(*read.records);
    } else {
      // A new record file replaces it at the end of the run.
      records_changed_ = true;
      note = L"ファイル確認の記録を使えません (" + read.fault + L")。すべてのファイルを読んで確認します: " + work_dir_ +
             kDigestRecordFileName;
    }
  }
  // Only files without a record are read ahead: on a current installation
  // nothing is, and each file's stamp is taken once, at its line. A file
  // whose record no longer holds there is read then.
  for (const std::wstring& path : paths) {
    const std::optional<std::string> name = NameOf(path);
    if (name && names_of_run_.insert(*name).second && !records_.contains(*name)) Workers().Add(path);
  }
  return note;
}

TDigestWorkers& TFileChecks::Workers() {
  if (!workers_) workers_ = std::make_unique<TDigestWorkers>(kinds_, thread_count_, wake_, now_, also_fed_);
  return *workers_;
}

const TDigestRecord* TFileChecks::HoldingRecord(const std::string& name, const TFileStamp& stamp) const {
  const auto record = records_.find(name);
  if (record == records_.end() || !RecordHolds(record->second, stamp, kinds_)) return nullptr;
  return &record->second;
}

void TFileChecks::Record(const std::string& name, const TFileStamp& stamp, int64_t recorded_at,
                         const TFileDigests& digests) {
  // Where stamps mean nothing, a record would never be taken.
  if (!stamp.volume_keeps_stamps || !kinds_.CoveredBy(digests)) {
    records_changed_ |= records_.erase(name) > 0;
    return;
  }
  TDigestRecord record{stamp, recorded_at, digests};
  record.stamp.volume_keeps_stamps = false;  // not part of what is recorded
  TDigestRecord& kept = records_[name];
  if (kept == record) return;
  kept = record;
  records_changed_ = true;
}

TFileReading TFileChecks::AwaitReading(const std::wstring& path, TWorkWait& wait) {
  if (const auto taken = taken_ahead_.find(path); taken != taken_ahead_.end()) {
    TFileReading reading = std::move(taken->second);
    taken_ahead_.erase(taken);
    return reading;
  }
  TDigestWorkers& workers = Workers();
  if (std::optional<TFileReading> reading = workers.Take(path)) return std::move(*reading);
  THourglassThenDefault hourglass;
  workers.Hurry(path);
  std::optional<TFileReading> reading;
  if (!wait.WaitUntil([&] { return (reading = workers.Take(path)).has_value(); }, TOnToldToEnd::GiveUp)) {
    throw EAbort();
  }
  return std::move(*reading);
}

TFileDigests TFileChecks::DigestsOf(const std::wstring& path, TWorkWait& wait) {
  const std::optional<std::string> name = NameOf(path);
  fed_.erase(path);
  std::optional<TFileStamp> stamp = StampNow(path);
  if (!stamp) throw ESecHashException();
  if (name) {
    if (const TDigestRecord* record = HoldingRecord(*name, *stamp)) return record->digests;
  }
  for (int attempt = 1;; ++attempt) {
    TFileReading reading = AwaitReading(path, wait);
    // A read ahead may have failed while another program held the file, and
    // one taken before an earlier line rewrote the file, or during which the
    // file changed, is not the file's content now: the file is read again.
    if (reading.failure && attempt == kReadAttempts) std::rethrow_exception(reading.failure);
    const bool current = !reading.failure && reading.unchanged && reading.stamp == *stamp;
    if (current && name) Record(*name, reading.stamp, reading.began_at, reading.digests);
    if (current && reading.also_fed) fed_[path] = std::move(reading.also_fed);
    if (current || attempt == kReadAttempts) return reading.digests;
    stamp = StampNow(path);
    if (!stamp) throw ESecHashException();
  }
}

std::optional<TFileDigests> TFileChecks::ReadyDigestsOf(const std::wstring& path) {
  const std::optional<TFileStamp> stamp = StampNow(path);
  if (!stamp) return std::nullopt;
  if (const std::optional<std::string> name = NameOf(path)) {
    if (const TDigestRecord* record = HoldingRecord(*name, *stamp)) return record->digests;
  }
  auto taken = taken_ahead_.find(path);
  if (taken == taken_ahead_.end()) {
    if (!workers_) return std::nullopt;
    std::optional<TFileReading> reading = workers_->Take(path);
    if (!reading) return std::nullopt;
    taken = taken_ahead_.emplace(path, std::move(*reading)).first;
  }
  const TFileReading& reading = taken->second;
  if (reading.failure || !reading.unchanged || !(reading.stamp == *stamp)) return std::nullopt;
  return reading.digests;
}

std::unique_ptr<TDigestInput> TFileChecks::TakeAlsoFed(const std::wstring& path) {
  const auto fed = fed_.find(path);
  if (fed == fed_.end()) return nullptr;
  std::unique_ptr<TDigestInput> input = std::move(fed->second);
  fed_.erase(fed);
  return input;
}

THeldFile TFileChecks::ReadAndHold(const std::wstring& path, TWorkWait& wait) {
  THourglassThenDefault hourglass;
  THeldFile held;
  TFileReading reading;
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    TFileReader file_reader(kinds_, now_);
    reading = file_reader.ReadAndHold(std::filesystem::path(path), stop, TOthersMay::OnlyRead, held.file);
    done = true;
    wake_();
  });
  // The file to start is read to its end even once the program has been
  // told to end: the run still starts it, as after a transfer cut short.
  try {
    wait.WaitUntil([&] { return done.load(); }, TOnToldToEnd::GoOn);
  } catch (...) {
    stop = true;
    reader.join();
    throw;
  }
  reader.join();
  if (reading.failure) std::rethrow_exception(reading.failure);
  // A record that still holds with these digests stays as it is: a start
  // alone does not rewrite the record file.
  if (const std::optional<std::string> name = NameOf(path); name && reading.unchanged) {
    const TDigestRecord* kept = HoldingRecord(*name, reading.stamp);
    if (!kept || kept->digests != reading.digests) Record(*name, reading.stamp, reading.began_at, reading.digests);
  }
  held.digests = reading.digests;
  return held;
}

void TFileChecks::Downloaded(const std::wstring& path, const TFileDigests& digests,
                             const std::optional<TFileStamp>& given_stamp) {
  const std::optional<std::string> name = NameOf(path);
  if (!name) return;
  names_of_run_.insert(*name);
  const std::optional<TFileStamp> stamp = given_stamp ? given_stamp : StampNow(path);
  if (!stamp) {
    records_changed_ |= records_.erase(*name) > 0;
    return;
  }
  Record(*name, *stamp, now_(), digests);
  downloaded_[*name] = path;
}

// A file just written has times within the margin of now, so its record
// would not hold. Once the margin has passed, a stamp that is still the one
// taken after the write shows the file is still the one written, and the
// record is made again from then.
void TFileChecks::ConfirmDownloads(TWorkWait& wait) {
  int64_t newest = 0;
  for (const auto& [name, path] : downloaded_) {
    if (const auto record = records_.find(name); record != records_.end()) {
      newest = std::max({newest, record->second.stamp.last_write_time, record->second.stamp.change_time});
    }
  }
  const int64_t due = newest + kRecordMargin;
  if (now_() < due && !wait.WaitUntil([&] { return now_() >= due; }, TOnToldToEnd::GiveUp)) return;
  for (const auto& [name, path] : downloaded_) {
    const auto record = records_.find(name);
    if (record == records_.end()) continue;
    const std::optional<TFileStamp> stamp = StampNow(path);
    TFileStamp recorded = record->second.stamp;
    if (stamp) recorded.volume_keeps_stamps = stamp->volume_keeps_stamps;
    if (stamp && recorded == *stamp) {
      record->second.recorded_at = now_();
    } else {
      records_.erase(record);
    }
    records_changed_ = true;
  }
  downloaded_.clear();
}

std::optional<std::string> TFileChecks::End(TWorkWait& wait) {
  ConfirmDownloads(wait);
  if (wait.ToldToEnd()) {
    Drop();
    return std::nullopt;
  }
  // Records of files that no line names any more go.
  for (auto record = records_.begin(); record != records_.end();) {
    if (names_of_run_.contains(record->first)) {
      ++record;
    } else {
      record = records_.erase(record);
      records_changed_ = true;
    }
  }
  std::optional<std::string> text;
  if (records_changed_) text = DigestRecordText(records_, WideToUtf8(work_dir_));
  Drop();
  return text;
}

void TFileChecks::Drop() {
  workers_.reset();
  work_dir_.clear();
  records_.clear();
  records_changed_ = false;
  names_of_run_.clear();
  downloaded_.clear();
  taken_ahead_.clear();
  also_fed_ = nullptr;
  fed_.clear();
}

}  // namespace gs
