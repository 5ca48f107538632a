// The update run's outside world, scripted: the view answers the
// confirmation as told, the files live in memory, the fetcher serves bodies
// from a table, the starter records what it was asked to open. Everything
// the run does lands, in order, in one list of events, so that a test can
// compare a whole run with what it should have been.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/memory_receive_stream.h"
#include "core/system/sha256.h"
#include "core/text.h"
#include "digest/fingerprint.h"
#include "digest/sec_hash.h"
#include "run/run_services.h"
#include "update_info/content_check_stream.h"

namespace gs::test {

inline const std::wstring kWorkDir = L"C:\\game\\";

// The fingerprint of bytes, as the real files would give it.
inline std::string FingerprintOf(const std::string& bytes) {
  TSecHash sha1;
  sha1.InitContext();
  sha1.Update(bytes.data(), bytes.size());
  return FingerprintText(sha1.Final());
}

// The events one per line, for a failure message.
inline std::string EventsText(const std::vector<std::wstring>& events) {
  std::string all;
  for (const auto& event : events) all += WideToUtf8(event) + "\n";
  return all;
}

// The events after the expected beginning; a failure (and all events) when
// they begin otherwise.
inline std::vector<std::wstring> EventsAfter(const std::vector<std::wstring>& events,
                                             const std::vector<std::wstring>& beginning) {
  if (events.size() < beginning.size() || !std::equal(beginning.begin(), beginning.end(), events.begin())) {
    ADD_FAILURE() << "the run began otherwise:\n" << EventsText(events);
    return events;
  }
  return {events.begin() + static_cast<ptrdiff_t>(beginning.size()), events.end()};
}

// The failure text of a scripted end of a try.
inline std::wstring TryEndText(TFetchEnd end) {
  switch (end) {
    case TFetchEnd::kFailed: return L"try failed";
    case TFetchEnd::kPartKept: return L"try broke off";
    case TFetchEnd::kStartOver: return L"try cannot be continued";
    case TFetchEnd::kWholeInstead: return L"no build from chunks";
    case TFetchEnd::kWritten: break;
  }
  return L"";
}

class TScriptedRunServices : private TUpdateView, private TFileFetcher, private TWorkFiles, private TFileStarter {
 public:
  // What the view answers to the confirmation.
  bool confirm_answer = true;
  // The player has closed the window.
  bool told_to_end = false;
  // The files of the work folder by full path.
  std::map<std::wstring, std::string> files;
  // Paths whose atomic write fails.
  std::set<std::wstring> unwritable;
  // Paths that exist but cannot be opened for reading.
  std::set<std::wstring> unreadable;
  // The lines the view shows now, as it shows them.
  std::vector<std::wstring> shown_lines;
  // The server's bodies by URL; a URL that is not here fails its transfer,
  // with the failure text that failures gives for it or else a 404's.
  std::map<std::string, std::string> bodies;
  std::map<std::string, std::wstring> failures;
  // Set to make every start fail with this reason.
  std::optional<std::wstring> start_failure;
  // Every step of the run, in order.
  std::vector<std::wstring> events;
  // The checks of the run's files: what they were begun with, what their
  // beginning answers, the files recorded as downloaded, how they ended;
  // reading these paths' digests gives up as when told to end.
  std::vector<std::wstring> checked_files;
  std::optional<std::wstring> checks_note;
  std::vector<std::wstring> downloaded;
  // The stamp each file written was recorded with, as its fetch gave it.
  std::map<std::wstring, std::optional<TFileStamp>> downloaded_stamps;
  int checks_ended = 0;
  int checks_dropped = 0;
  std::set<std::wstring> given_up;
  // The files the checks were to cut too, and those whose chunks the run
  // took, in order: the chunks of their bytes by the default rule.
  std::set<std::wstring> cut_files;
  std::vector<std::wstring> chunks_taken;
  // Scripted ends of the tries of a URL, taken one per fetch before its body
  // is served: kFailed, kPartKept and kStartOver end the try so, with the
  // failure text of TryEndText; kWritten serves the body.
  std::map<std::string, std::vector<TFetchEnd>> try_ends;
  // The requests as fetched, and what each pause before a retry answers.
  std::vector<TFetchRequest> requests;
  std::map<std::wstring, std::wstring> ahead_checks;  // what each check ahead said
  std::map<std::wstring, int> exists_asked;          // look-ups of each file
  bool pause_answer = true;
  // Each fetch whose request checks a continued file asks that check of
  // these bytes, and the answers land here.
  std::string continued_probe;
  std::vector<bool> probe_fits;
  // The URLs each end of a run named to RemoveLeftovers.
  std::vector<std::vector<std::string>> leftover_calls;

  TRunServices Services() { return {*this, *this, *this, *this, kWorkDir}; }

 private:
  bool Confirm(const std::wstring&) override {
    events.push_back(L"confirm");
    return confirm_answer;
  }
  void ShowMessage(const std::wstring& text) override { events.push_back(L"box " + text); }
  void AddStatus(const std::wstring& text) override { events.push_back(L"log " + text); }
  void ClearStatus() override { events.push_back(L"clear log"); }
  bool ToldToEnd() const override { return told_to_end; }
  void ShowScript(const std::vector<std::wstring>& lines) override {
    events.push_back(L"script of " + std::to_wstring(lines.size()) + L" lines");
    shown_lines = lines;
  }

  TFetchResult Fetch(const TFetchRequest& request) override {
    requests.push_back(request);
    if (request.continued_file_fits) probe_fits.push_back(request.continued_file_fits(DigestsOf(continued_probe)));
    const std::string& url = request.url;
    events.push_back(L"fetch " + std::wstring(url.begin(), url.end()) + L" to " + request.local +
                     (request.continues ? L"" : L" anew") + (request.delta ? L" from chunks" : L""));
    if (auto& ends = try_ends[url]; !ends.empty()) {
      const TFetchEnd end = ends.front();
      ends.erase(ends.begin());
      if (end != TFetchEnd::kWritten) return {end, std::nullopt, TryEndText(end)};
    }
    return Serve(url, request.local, request.check);
  }
  bool PauseBeforeRetry() override {
    events.push_back(L"pause");
    return pause_answer;
  }
  void RemoveLeftovers(const std::vector<std::string>& named_urls) override { leftover_calls.push_back(named_urls); }
  // The lines the run lets go ahead, their checks asked at once, as the
  // fetcher's first pass does.
  void GoAhead(std::vector<std::unique_ptr<TAheadCandidate>> lines) override {
    for (const std::unique_ptr<TAheadCandidate>& line : lines) {
      const std::optional<bool> must_fetch = line->must_fetch();
      ahead_checks[line->request.local] = must_fetch ? (*must_fetch ? L"fetch" : L"current") : L"unknown";
    }
  }

  TFetchResult Serve(const std::string& url, const std::wstring& local, const TBodyCheck* check) {
    const auto body = bodies.find(url);
    if (body == bodies.end()) {
      const auto failure = failures.find(url);
      return Failed(failure == failures.end() ? L"通信失敗 : 404 Not Found" : failure->second);
    }
    TMemoryReceiveStream received;
    std::optional<TContentCheckStream> checked;
    if (check) checked.emplace(received, *check);
    TReceiveStream& stream = checked ? static_cast<TReceiveStream&>(*checked) : received;
    try {
      stream.Write(body->second.data(), body->second.size());
    } catch (const Exception&) {
      return Failed(L"通信失敗 : 200 too long");  // over the limit: the transfer ends as incomplete
    }
    if (checked && !checked->Matches()) return Failed(L"通信失敗 : 200 not the file");
    files[local] = received.Bytes();
    return {TFetchEnd::kWritten, DigestsOf(received.Bytes()), {}, StampOf(received.Bytes())};
  }
  static TFetchResult Failed(const std::wstring& text) { return {TFetchEnd::kFailed, std::nullopt, text}; }

  bool Exists(const std::wstring& path) override {
    ++exists_asked[path];
    return files.contains(path);
  }
  // The checks of a run are the real ones' business (their own tests):
  // here every digest is taken from the bytes.
  std::optional<std::wstring> BeginChecks(const std::vector<std::wstring>& paths,
                                          const std::set<std::wstring>& cut_too) override {
    checked_files = paths;
    cut_files = cut_too;
    return checks_note;
  }
  std::optional<TFileChunks> TakeChunks(const std::wstring& path) override {
    if (!cut_files.contains(path)) return std::nullopt;
    chunks_taken.push_back(path);
    return TFileChunks{kDefaultChunkParameters, ChunksOf(Bytes(path))};
  }
  TFileDigests Digests(const std::wstring& path) override {
    if (given_up.contains(path)) throw EAbort();
    return DigestsOf(Bytes(path));
  }
  THeldFile ReadAndHold(const std::wstring& path) override { return {DigestsOf(Bytes(path)), nullptr}; }
  void Downloaded(const std::wstring& path, const TFileDigests& digests,
                  const std::optional<TFileStamp>& stamp) override {
    EXPECT_EQ(digests, DigestsOf(Bytes(path))) << "the digests of the body written";
    downloaded.push_back(path);
    downloaded_stamps[path] = stamp;
  }
  // The stamp a fetch gives a file it wrote: its size tells it.
  static TFileStamp StampOf(const std::string& bytes) {
    TFileStamp stamp;
    stamp.size = bytes.size();
    return stamp;
  }
  std::optional<std::wstring> EndChecks() override {
    ++checks_ended;
    return std::nullopt;
  }
  void DropChecks() override { ++checks_dropped; }

  static TFileDigests DigestsOf(const std::string& bytes) {
    TSecHash sha1;
    sha1.InitContext();
    sha1.Update(bytes.data(), bytes.size());
    return {bytes.size(), sha1.Final(), Sha256Of(bytes)};
  }
  std::optional<std::string> Read(const std::wstring& path, uint64_t max_size) override {
    const auto file = files.find(path);
    if (file == files.end() || unreadable.contains(path)) throw EFOpenError(path);
    if (file->second.size() > max_size) return std::nullopt;
    return file->second;
  }
  void WriteAtomically(const std::wstring& path, std::string_view bytes) override {
    if (unwritable.contains(path)) throw EFCreateError(path);
    events.push_back(L"write " + path);
    files[path] = std::string(bytes);
  }

  std::optional<std::wstring> Open(const std::wstring& path, const std::wstring& folder) override {
    events.push_back(L"open " + path + L" in " + folder);
    return start_failure;
  }

  const std::string& Bytes(const std::wstring& path) {
    const auto file = files.find(path);
    if (file == files.end()) throw ESecHashException();
    return file->second;
  }
};

}  // namespace gs::test
