#include "RecordCompressor.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "BuildError.h"

namespace pkgbuild {

namespace {

void ReadSlice(const RecordJob& job, uint8_t* out) {
  std::FILE* f = std::fopen(job.file->path.c_str(), "rb");
  if (!f) throw BuildError("cannot read " + job.file->path + ": " + std::strerror(errno));
  const bool ok =
      fseeko(f, static_cast<off_t>(job.offset), SEEK_SET) == 0 && std::fread(out, 1, job.length, f) == job.length;
  const int readErrno = ok || !std::ferror(f) ? 0 : errno;
  std::fclose(f);
  if (readErrno) throw BuildError("cannot read " + job.file->path + ": " + std::strerror(readErrno));
  if (!ok) throw BuildError("cannot read " + job.file->path + ": it shrank while being packed");
}

// Compressors per thread and level, kept for the thread's life: allocating one
// costs more than compressing a small record.
libdeflate_compressor* CompressorFor(int level) {
  struct Cache {
    libdeflate_compressor* byLevel[kMaxLevel + 1] = {};
    ~Cache() {
      for (auto* c : byLevel) libdeflate_free_compressor(c);
    }
  };
  thread_local Cache cache;
  libdeflate_compressor*& c = cache.byLevel[level];
  if (!c) c = libdeflate_alloc_compressor(level);
  if (!c) throw BuildError("cannot set up compression at level " + std::to_string(level) + " (out of memory)");
  return c;
}

// Whether a full compression attempt is worth its time. Large records are
// sampled at four places with the fastest level; when no sample shrinks by 3 %,
// the data is taken as incompressible (already compressed or random) and stored,
// which saves most of the time such data would otherwise cost.
bool WorthCompressing(const uint8_t* data, size_t size) {
  constexpr size_t kSample = 32 << 10;
  constexpr size_t kSamples = 4;
  if (size < 8 * kSample) return true;
  thread_local std::vector<uint8_t> out(kSample);
  size_t packed = 0;
  for (size_t i = 0; i < kSamples; ++i) {
    const uint8_t* sample = data + (size - kSample) / (kSamples - 1) * i;
    const size_t n = libdeflate_deflate_compress(CompressorFor(kMinLevel), sample, kSample, out.data(), out.size());
    packed += n == 0 ? kSample : n;
  }
  return packed * 100 < kSamples * kSample * 97;
}

}  // namespace

EncodedRecord EncodeRecord(const RecordJob& job, int level) {
  // Per-thread buffers, reused from record to record: fresh multi-megabyte
  // allocations for every record would cost more page faults than compressing.
  thread_local std::vector<uint8_t> data, packedBuffer;
  data.resize(job.headerLine.size() + 1 + job.length);
  std::memcpy(data.data(), job.headerLine.data(), job.headerLine.size());
  data[job.headerLine.size()] = 0;
  if (job.length > 0) ReadSlice(job, data.data() + job.headerLine.size() + 1);

  EncodedRecord rec;
  rec.dataSize = data.size();
  if (level != kStoreLevel && data.size() > 1 && WorthCompressing(data.data(), data.size())) {
    // Room for one byte less than the data: libdeflate gives up (returns 0)
    // as soon as the stream would not be smaller, and the record is stored.
    packedBuffer.resize(data.size() - 1);
    const size_t packed = libdeflate_zlib_compress(CompressorFor(level), data.data(), data.size(), packedBuffer.data(),
                                                   packedBuffer.size());
    if (packed > 0) {
      rec.length = static_cast<int32_t>(packed);
      rec.body.assign(packedBuffer.begin(), packedBuffer.begin() + static_cast<std::ptrdiff_t>(packed));
      return rec;
    }
  }
  rec.length = -static_cast<int32_t>(data.size());
  rec.body = data;
  return rec;
}

RecordPipeline::RecordPipeline(const std::vector<RecordJob>& jobs, int level, int threads, size_t window)
    : jobs_(jobs), level_(level), slots_(jobs.size()) {
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  window_ = window ? window : static_cast<size_t>(threads) * 2;
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

RecordPipeline::~RecordPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (auto& t : workers_) t.join();
}

void RecordPipeline::Work() {
  for (;;) {
    size_t index;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || nextJob_ >= jobs_.size() || nextJob_ < nextResult_ + window_; });
      if (stopping_ || nextJob_ >= jobs_.size()) return;
      index = nextJob_++;
    }
    Slot result;
    try {
      result.record = EncodeRecord(jobs_[index], level_);
    } catch (const std::exception& e) {
      result.error = e.what();
    }
    result.done = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_[index] = std::move(result);
    }
    changed_.notify_all();
  }
}

EncodedRecord RecordPipeline::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (nextResult_ >= slots_.size()) throw BuildError("no more records");
  Slot& slot = slots_[nextResult_];
  changed_.wait(lock, [&] { return slot.done; });
  if (!slot.error.empty()) throw BuildError(slot.error);
  EncodedRecord rec = std::move(slot.record);
  slot.record = EncodedRecord();
  ++nextResult_;
  lock.unlock();
  changed_.notify_all();
  return rec;
}

}  // namespace pkgbuild
