#pragma once
// The one reader of a package volume's records. The stub's extraction and the package
// builder's verify and inspect all read records through it, so they give one verdict on
// every package.
//
// From Start come the trailer's HeaderCount header blocks (u32 n, then n bytes), then the
// file records up to the trailer: i32 L, then abs(L) bytes of body, a zlib stream when
// L > 0 (it must end exactly where the body ends), stored otherwise. A record's data are a
// header line "|name|dosdatetime|", one NUL and the file bytes. Data without a NUL are all
// header line (the file is empty); an empty header line makes no file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/PackageFile.h"
#include "format/PackageReader.h"
#include "format/TGFileInfo.h"

namespace pkg {

struct PackageRecord {
  uint64_t offset = 0;         // of the length word
  int64_t storedLength = 0;    // L as stored
  bool compressed = false;     // L > 0
  bool headerMissing = false;  // empty header line: the record produces no file
  std::string headerLine;
  std::string name;  // star and engine arguments removed
  uint32_t dosDateTime = 0;
  bool engine = false;          // the header line holds a star
  std::string engineArguments;  // text after the star in the name
  // What the stub starts: the name with its star when the name holds one, else the whole
  // header line when that holds one; empty for other records.
  std::string engineEntry;
  uint64_t size = 0;  // bytes of file data
};

// Receives the records as they are read.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // The header line is complete and not empty; record names the file. Not called for a
  // record without a header line.
  virtual void Begin(const PackageRecord&) {}
  // The next piece of the file bytes. False stops the walk.
  virtual bool Content(const char*, std::size_t) { return true; }
  // Between two chunks of a record body, so that a caller can stay responsive.
  virtual void BetweenChunks() {}
  // The record's body has been read; sound is false when it turned out damaged, and then
  // nothing of the record should stay.
  virtual void End(bool) {}
};

// Chunk sizes of a walk, chosen by the caller: bodies are read readChunk bytes at a time,
// and their data reach the sink in pieces of up to dataChunk bytes (stored data are read
// straight into that buffer, compressed data inflated into it).
struct RecordBufferSizes {
  std::size_t readChunk = 64 * 1024;
  std::size_t dataChunk = 64 * 1024;
};

class PackageRecordReader {
 public:
  // Largest header line accepted; a longer one marks a damaged record.
  static constexpr size_t kMaxHeaderLine = 65536;

  // Over a volume the caller has open and whose trailer it found.
  PackageRecordReader(PackageFile& file, const TrailerLocation& location, RecordBufferSizes sizes = {});
  // Opens a volume by name and reads its header blocks as well (Info()).
  explicit PackageRecordReader(const std::string& path, RecordBufferSizes sizes = {});
  PackageRecordReader(const PackageRecordReader&) = delete;
  PackageRecordReader& operator=(const PackageRecordReader&) = delete;

  // False when the file holds no package, or (opened by name) when its language and
  // configuration blocks cannot be read; Next then finds no records and no error.
  bool IsOpen() const { return open_; }
  // The header blocks and trailer; only when opened by name.
  const stub::TGFileInfo& Info() const { return info_; }
  // Offset of the first file record, after the header blocks.
  uint64_t RecordsStart() const { return recordsStart_; }

  // Reads the next record into record and the sink. Returns false at the end of the
  // records or on damage (Error() then says what, and Position() is where it lies).
  bool Next(PackageRecord& record, RecordSink& sink);
  // The same, with the file bytes returned in content when it is given; a record whose
  // data would exceed contentLimit is an error.
  bool Next(PackageRecord& record, std::string* content = nullptr, uint64_t contentLimit = 64ull << 20);

  bool Damaged() const { return damage_ != Damage::None; }
  // What is damaged, in words; empty when nothing is. (The stub needs only Damaged(), so
  // the texts are made here, on demand.)
  std::string Error() const;
  // Offset of the next record, or of the damaged one.
  uint64_t Position() const { return pos_; }

 private:
  enum class Damage : uint8_t { None, HeaderBlock, CutOff, BeyondEnd, Body, NotTaken, OverLimit };

  void Open(RecordBufferSizes sizes);
  bool Fail(Damage damage, uint64_t amount = 0);

  PackageFile ownFile_;
  PackageFile& file_;
  stub::TGFileInfo info_;
  TrailerLocation location_;
  bool open_ = false;
  uint64_t pos_ = 0;
  uint64_t recordsStart_ = 0;
  Damage damage_ = Damage::None;
  uint64_t damageAmount_ = 0;  // the bytes a record claims, or the limit it exceeds
  std::vector<char> in_, data_;
};

// Splits a header line into name, date and engine mark.
void ParseHeaderLine(const std::string& line, PackageRecord& record);

}  // namespace pkg
