// The files of downloads in memory, and scripted answers, for the tests of
// the fetcher: partial files that are committed, kept or dropped as the
// real ones are, a disk that may refuse writes past a size and one whose
// flushes take until the test finishes them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "httpcli/transfer_outcome.h"
#include "run/download_files.h"
#include "run/download_leftovers.h"

namespace gs::test {

// The flushes of a slow disk: begun, and not yet over.
struct TMemoryFlushes {
  bool slow = false;
  std::vector<std::wstring> begun;    // partial files, in the order begun
  std::set<std::wstring> running;
  void FinishAll() { running.clear(); }
};

class TMemoryPartial : public TPartialFile {
 public:
  TMemoryPartial(std::map<std::wstring, std::string>& files, std::wstring local, std::wstring partial, bool continues,
                 std::optional<int64_t> refuse_beyond, TMemoryFlushes& flushes)
      : files_(files), local_(std::move(local)), partial_(std::move(partial)), refuse_beyond_(refuse_beyond),
        flushes_(flushes) {
    if (continues && files_.contains(partial_)) bytes_ = files_[partial_];
    kept_ = static_cast<int64_t>(bytes_.size());
    files_[partial_] = bytes_;
  }
  ~TMemoryPartial() override {
    if (!done_) files_.erase(partial_);
  }

  void Write(const char* data, size_t size) override {
    if (refuse_beyond_ && static_cast<int64_t>(bytes_.size() + size) > *refuse_beyond_) {
      write_failed_ = true;
      throw EInOutError(112, L"disk full");
    }
    bytes_.append(data, size);
  }
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  void Truncate(int64_t size) override { bytes_.resize(static_cast<size_t>(size)); }
  int64_t KeptSize() const override { return kept_; }
  void ReadKept(const std::function<void(const char*, size_t)>& take) override {
    take(bytes_.data(), static_cast<size_t>(kept_));
  }
  bool WriteFailed() const override { return write_failed_; }
  void StartFlush() override {
    if (flush_begun_) return;
    flush_begun_ = true;
    flushes_.begun.push_back(partial_);
    if (flushes_.slow) flushes_.running.insert(partial_);
  }
  bool FlushDone() const override { return !flushes_.running.contains(partial_); }
  void Commit() override {
    if (!FlushDone()) ADD_FAILURE() << "committed before its bytes were on the disk";
    files_[local_] = bytes_;
    files_.erase(partial_);
    done_ = true;
    committed_stamp_.emplace();
    committed_stamp_->size = bytes_.size();
  }
  std::optional<TFileStamp> CommittedStamp() const override { return committed_stamp_; }
  void Keep() override {
    files_[partial_] = bytes_;
    done_ = true;
  }

 private:
  std::map<std::wstring, std::string>& files_;
  std::wstring local_;
  std::wstring partial_;
  std::optional<int64_t> refuse_beyond_;
  TMemoryFlushes& flushes_;
  std::string bytes_;
  int64_t kept_ = 0;
  bool write_failed_ = false;
  bool flush_begun_ = false;
  bool done_ = false;
  std::optional<TFileStamp> committed_stamp_;
};

// A file of the map read as the source of a new version; a read fails at
// and past fail_at. Counts the bytes read in bytes_read.
class TMemorySource : public TSourceFile {
 public:
  TMemorySource(std::string bytes, std::optional<uint64_t> fail_at, uint64_t& bytes_read)
      : bytes_(std::move(bytes)), fail_at_(fail_at), bytes_read_(bytes_read) {}
  uint64_t Size() override { return bytes_.size(); }
  void ReadAt(uint64_t offset, char* buffer, size_t count) override {
    if (offset + count > bytes_.size() || (fail_at_ && offset + count > *fail_at_)) throw EInOutError(23, L"data error");
    bytes_.copy(buffer, count, static_cast<size_t>(offset));
    bytes_read_ += count;
  }

 private:
  std::string bytes_;
  std::optional<uint64_t> fail_at_;
  uint64_t& bytes_read_;
};

class TMemoryDownloadFiles : public TDownloadFiles {
 public:
  std::map<std::wstring, std::string> files;
  std::set<std::wstring> uncreatable;
  std::optional<uint64_t> free_space;
  // The disk refuses a write past this many bytes of a body's file.
  std::optional<int64_t> refuse_beyond;
  TMemoryFlushes flushes;
  // Reads of a local file as a source fail from this offset on.
  std::optional<uint64_t> source_fails_at;
  // The bytes read of local files as sources, in all.
  uint64_t source_bytes_read = 0;

  // The locals foreseen, and given up, in order; each local's foreseen
  // partial file; the locals opened, in order.
  std::vector<std::wstring> foreseen;
  std::vector<std::wstring> unforeseen;
  std::map<std::wstring, std::wstring> foreseen_partials;
  std::vector<std::wstring> opened;

  void EnsureCanBeCreated(const std::wstring& local) override {
    if (uncreatable.contains(local)) throw EFCreateError(local);
  }
  void Foresee(const std::wstring& local, const std::wstring& partial) override {
    foreseen.push_back(local);
    foreseen_partials[local] = partial;
  }
  void Unforesee(const std::wstring& local) override { unforeseen.push_back(local); }
  std::unique_ptr<TPartialFile> Open(const std::wstring& local, const std::wstring& partial, bool continues) override {
    opened.push_back(local);
    if (const auto ahead = foreseen_partials.find(local); ahead != foreseen_partials.end()) {
      EXPECT_EQ(ahead->second, partial) << "the partial file foreseen is the one opened";
    }
    return std::make_unique<TMemoryPartial>(files, local, partial, continues, refuse_beyond, flushes);
  }
  std::optional<std::string> Read(const std::wstring& path, uint64_t max_size) override {
    const auto file = files.find(path);
    if (file == files.end() || file->second.size() > max_size) return std::nullopt;
    return file->second;
  }
  void WriteAtomically(const std::wstring& path, std::string_view bytes) override { files[path] = bytes; }
  std::unique_ptr<TSourceFile> OpenSource(const std::wstring& local) override {
    const auto file = files.find(local);
    if (file == files.end()) return nullptr;
    return std::make_unique<TMemorySource>(file->second, source_fails_at, source_bytes_read);
  }
  void Remove(const std::wstring& path) override { files.erase(path); }
  std::optional<uint64_t> FreeSpace(const std::wstring&) override { return free_space; }
};

// A work folder without leftovers of downloads, for the fetcher's sweep.
class TNoLeftovers : public TLeftoverFolder {
 public:
  std::vector<TFolderEntry> DownloadFiles() override { return {}; }
  std::optional<std::string> Read(const std::wstring&, uint64_t) override { return std::nullopt; }
  void Remove(const std::wstring&) override {}
  int64_t Now() override { return 0; }
};

struct TScriptedAnswer {
  std::string header;  // empty: the client fails before any answer
  std::string body;
  TTransferOutcome outcome;  // how it ends unless aborted
};

inline TScriptedAnswer Whole(const std::string& body) {
  return {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nETag: \"v1\"\r\n\r\n", body,
          {TTransferEnd::kWholeBody, 200, "OK", {}}};
}

}  // namespace gs::test
