// The digests of the work folder's files for one update run, from the
// fastest source that cannot be wrong: a digest record whose file-system data
// all still hold, else a whole read, begun ahead on the workers when the run
// started. A record can make a run slower, never make a changed file look
// current: every doubt (a record of another folder or version, a damaged
// record file, a volume without stable stamps, times too close to the
// record's moment, a file that changed while it was read) means a whole read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/system/read_only_file.h"
#include "digest/digest_records.h"
#include "digest/digest_workers.h"
#include "digest/work_wait.h"

namespace gs {

// A file read whole and held open with others allowed to read it only: its
// content is the one the digests name until the hold ends.
struct THeldFile {
  TFileDigests digests;
  std::unique_ptr<TReadOnlyFile> file;
};

class TFileChecks {
 public:
  using TClock = std::function<int64_t()>;

  // kinds: the digests the build's trust needs. wake: see TDigestWorkers.
  TFileChecks(TDigestKinds kinds, TDigestWorkers::TWake wake,
              size_t thread_count = TDigestWorkers::ThreadsForThisMachine(), TClock now = FileTimeNow);

  // Starts a run in work_dir (ending in a backslash): takes the records from
  // the record file's text (nullopt when there is none), and starts reading
  // every one of paths, in that order, that has no record. Gives a line for
  // the status log when the record file could not be used. also_fed: what
  // the run's reads feed besides the digests (see TDigestWorkers).
  std::optional<std::wstring> Begin(const std::wstring& work_dir, const std::optional<std::string>& record_text,
                                    const std::vector<std::wstring>& paths,
                                    TDigestWorkers::TAlsoFed also_fed = nullptr);
  // The file's digests of the kinds asked for, under the hourglass while it
  // waits for a read. Raises ESecHashException when the file cannot be opened,
  // EInOutError when it cannot be read, EAbort when the program was told to
  // end before the read was done.
  TFileDigests DigestsOf(const std::wstring& path, TWorkWait& wait);
  // The file's digests when they are known without waiting: from a record
  // that holds, or from its read ahead once that is done and still stands
  // for the file; nullopt otherwise. A read taken here serves DigestsOf
  // later: no file is read twice for it.
  std::optional<TFileDigests> ReadyDigestsOf(const std::wstring& path);
  // The input that the read behind the last DigestsOf(path) also fed, when
  // that read stood for the file as it is; nullptr when the digests came
  // from a record or the read fed none. Given once.
  std::unique_ptr<TDigestInput> TakeAlsoFed(const std::wstring& path);
  // Reads the file whole now, under the hourglass, and keeps it held; to its
  // end even when the program is told to end meanwhile. Exceptions as
  // DigestsOf but EAbort.
  THeldFile ReadAndHold(const std::wstring& path, TWorkWait& wait);
  // The file at path was just written in full with these digests; stamp:
  // its stamp as it was put in place, when the writer took it (nullopt: it
  // is taken now).
  void Downloaded(const std::wstring& path, const TFileDigests& digests,
                  const std::optional<TFileStamp>& stamp = std::nullopt);
  // Ends the run: the record file's new text, when it changed; nothing once
  // the program has been told to end. Records of files written in this run
  // are made to hold first, which may wait up to the margin.
  std::optional<std::string> End(TWorkWait& wait);
  // Ends the run without records: the workers stop, nothing is kept.
  void Drop();

 private:
  // The file's name below the work folder, as records name it; nullopt for a
  // file outside it.
  std::optional<std::string> NameOf(const std::wstring& path) const;
  // The workers, started when first needed: a run whose records all hold
  // needs none, and digests are also asked outside a run.
  TDigestWorkers& Workers();
  const TDigestRecord* HoldingRecord(const std::string& name, const TFileStamp& stamp) const;
  TFileReading AwaitReading(const std::wstring& path, TWorkWait& wait);
  void Record(const std::string& name, const TFileStamp& stamp, int64_t recorded_at, const TFileDigests& digests);
  void ConfirmDownloads(TWorkWait& wait);

  const TDigestKinds kinds_;
  const TDigestWorkers::TWake wake_;
  const size_t thread_count_;
  const TClock now_;

  std::wstring work_dir_;
  TDigestRecords records_;
  bool records_changed_ = false;
  std::set<std::string> names_of_run_;
  // Files written in this run, by name, with their paths.
  std::map<std::string, std::wstring> downloaded_;
  std::unique_ptr<TDigestWorkers> workers_;
  // Reads ahead taken by ReadyDigestsOf, waiting for DigestsOf.
  std::map<std::wstring, TFileReading> taken_ahead_;
  TDigestWorkers::TAlsoFed also_fed_;
  // What the reads behind DigestsOf also fed, waiting for TakeAlsoFed.
  std::map<std::wstring, std::unique_ptr<TDigestInput>> fed_;
};

}  // namespace gs
