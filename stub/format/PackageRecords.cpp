#include "format/PackageRecords.h"

#include <zlib.h>

#include "util/SelfDelimitedList.h"

namespace pkg {

namespace {

// Chunks are at least a byte (so that a walk always advances) and small enough for zlib's
// 32-bit counts.
std::size_t ChunkSize(std::size_t wanted) {
  constexpr std::size_t kLargest = std::size_t(1) << 30;
  return wanted < 1 ? 1 : wanted > kLargest ? kLargest : wanted;
}

// A record's data as they come out of its body: the header line up to the first NUL, then
// the file bytes, which go on to the sink.
class RecordData {
 public:
  RecordData(PackageRecord& record, RecordSink& sink) : record_(record), sink_(sink) {}

  // False when the data are damaged (a header line too long to be one) or the sink stops.
  bool Add(const char* data, std::size_t n) {
    std::size_t i = 0;
    if (!headerDone_) {
      while (i < n && data[i] != '\0') ++i;
      if (i > PackageRecordReader::kMaxHeaderLine - record_.headerLine.size()) return false;
      record_.headerLine.append(data, i);
      if (i == n) return true;
      ++i;  // the NUL
      Begin();
    }
    if (i == n || !begun_) return true;  // a record without a header line keeps no bytes
    record_.size += n - i;
    if (sink_.Content(data + i, n - i)) return true;
    stopped_ = true;
    return false;
  }
  // All data are in: data without a NUL were all header line.
  void Finish() {
    if (!headerDone_) Begin();
  }
  bool Stopped() const { return stopped_; }

 private:
  void Begin() {
    headerDone_ = true;
    if (record_.headerLine.empty()) {
      record_.headerMissing = true;
      return;
    }
    ParseHeaderLine(record_.headerLine, record_);
    begun_ = true;
    sink_.Begin(record_);
  }

  PackageRecord& record_;
  RecordSink& sink_;
  bool headerDone_ = false;
  bool begun_ = false;
  bool stopped_ = false;
};

// Streams one record body (stored, or a zlib stream) into data, a chunk at a time. False
// when the body is damaged: a read fails, the zlib data or its Adler-32 check is wrong,
// the stream ends early or is followed by more bytes, or the data refuse a piece.
bool ReadRecordBody(PackageFile& file, uint64_t start, uint64_t length, bool compressed, std::vector<char>& in,
                    std::vector<char>& out, RecordData& data, RecordSink& sink) {
  std::size_t used = 0;  // bytes waiting in out
  bool sound = true;
  const auto flush = [&] {
    if (used > 0 && !data.Add(out.data(), used)) sound = false;
    used = 0;
  };
  z_stream zs{};
  if (compressed && inflateInit(&zs) != Z_OK) return false;
  bool streamEnd = false;
  for (uint64_t done = 0; sound && done < length;) {
    if (done > 0) sink.BetweenChunks();
    uint64_t chunk = length - done < in.size() ? length - done : in.size();
    if (!compressed) {
      // Stored data are read straight into the output buffer.
      if (chunk > out.size() - used) chunk = out.size() - used;
      if (!file.ReadExact(start + done, out.data() + used, static_cast<std::size_t>(chunk))) {
        sound = false;
        break;
      }
      done += chunk;
      used += static_cast<std::size_t>(chunk);
      if (used == out.size()) flush();
      continue;
    }
    if (streamEnd || !file.ReadExact(start + done, in.data(), static_cast<std::size_t>(chunk))) {
      sound = false;  // bytes after the end of the stream, or a failed read
      break;
    }
    done += chunk;
    zs.next_in = reinterpret_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(chunk);
    while (sound && zs.avail_in > 0 && !streamEnd) {
      if (used == out.size()) flush();
      zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
      zs.avail_out = static_cast<uInt>(out.size() - used);
      const int rc = inflate(&zs, Z_NO_FLUSH);
      used = out.size() - zs.avail_out;
      if (rc == Z_STREAM_END)
        streamEnd = true;
      else if (rc != Z_OK)
        sound = false;  // bad data, or the Adler-32 check failed
    }
    if (streamEnd && zs.avail_in > 0) sound = false;  // bytes after the end of the stream
  }
  if (compressed) {
    // All input is in; what the inflater still holds comes out when there is room.
    while (sound && !streamEnd) {
      if (used == out.size()) flush();
      zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
      zs.avail_out = static_cast<uInt>(out.size() - used);
      const int rc = inflate(&zs, Z_NO_FLUSH);
      const bool progressed = out.size() - zs.avail_out > used;
      used = out.size() - zs.avail_out;
      if (rc == Z_STREAM_END)
        streamEnd = true;
      else if (rc != Z_OK || !progressed)
        sound = false;  // the stream ends early
    }
    inflateEnd(&zs);
  }
  if (sound) flush();
  return sound;
}

// Keeps the file bytes of one record in a string, up to a limit.
class ContentCollector : public RecordSink {
 public:
  ContentCollector(std::string* content, uint64_t limit) : content_(content), limit_(limit) {}
  bool Content(const char* data, std::size_t n) override {
    if (!content_) return true;
    if (n > limit_ - content_->size()) {
      over_ = true;
      return false;
    }
    content_->append(data, n);
    return true;
  }
  bool Over() const { return over_; }

 private:
  std::string* content_;
  uint64_t limit_;
  bool over_ = false;
};

}  // namespace

void ParseHeaderLine(const std::string& line, PackageRecord& record) {
  record.engine = line.find('*') != std::string::npos;
  std::string name = SelfDelimitedList::Field(line, 0, "");
  const size_t star = name.find('*');
  if (star != std::string::npos) {
    record.engineEntry = name;
    record.engineArguments = name.substr(star + 1);
    name.erase(star);
  } else if (record.engine) {
    record.engineEntry = line;
  }
  record.name = name;
  const int64_t date = SelfDelimitedList::IntField(line, 1, 0);
  record.dosDateTime = (date >= 0 && date <= 0xFFFFFFFFLL) ? static_cast<uint32_t>(date) : 0;
}

PackageRecordReader::PackageRecordReader(PackageFile& file, const TrailerLocation& location, RecordBufferSizes sizes)
    : file_(file), location_(location) {
  Open(sizes);
}

PackageRecordReader::PackageRecordReader(const std::string& path, RecordBufferSizes sizes)
    : file_(ownFile_), info_(path) {
  if (!info_.IsPackage()) return;
  ownFile_.Open(path);
  location_ = FindTrailer(ownFile_);
  Open(sizes);
}

void PackageRecordReader::Open(RecordBufferSizes sizes) {
  open_ = file_.IsOpen() && location_.IsPackage();
  if (!open_) return;
  in_.resize(ChunkSize(sizes.readChunk));
  data_.resize(ChunkSize(sizes.dataChunk));
  // The header blocks lie between Start and the trailer. The language and configuration
  // blocks are always there, as TGFileInfo reads them, even where HeaderCount says 1.
  pos_ = location_.trailer.Start;
  const uint64_t limit = location_.offset;
  const int blocks = location_.trailer.HeaderCount < 2 ? 2 : location_.trailer.HeaderCount;
  for (int block = 0; block < blocks; ++block) {
    uint32_t n = 0;
    if (pos_ > limit || limit - pos_ < 4 || !file_.ReadU32(pos_, n) || n > limit - pos_ - 4) {
      Fail(Damage::HeaderBlock);
      return;
    }
    pos_ += 4 + uint64_t(n);
  }
  recordsStart_ = pos_;
}

bool PackageRecordReader::Fail(Damage damage, uint64_t amount) {
  damage_ = damage;
  damageAmount_ = amount;
  return false;
}

std::string PackageRecordReader::Error() const {
  const std::string record = "record at offset " + std::to_string(pos_);
  switch (damage_) {
    case Damage::None:
      return std::string();
    case Damage::HeaderBlock:
      return "header block beyond the end of the package";
    case Damage::CutOff:
      return record + " is cut off by the trailer";
    case Damage::BeyondEnd:
      return record + " claims " + std::to_string(damageAmount_) + " bytes beyond the end of the package";
    case Damage::Body:
      return record + " is damaged";
    case Damage::NotTaken:
      return record + " was not taken by its reader";
    case Damage::OverLimit:
      return record + " holds more than " + std::to_string(damageAmount_) + " bytes";
  }
  return std::string();
}

bool PackageRecordReader::Next(PackageRecord& record, RecordSink& sink) {
  record = PackageRecord();
  if (!open_ || Damaged()) return false;
  // The records end where the trailer begins.
  const uint64_t limit = location_.offset;
  if (pos_ >= limit) return false;

  uint32_t raw = 0;
  if (limit - pos_ < 4 || !file_.ReadU32(pos_, raw)) return Fail(Damage::CutOff);
  const int64_t length = static_cast<int32_t>(raw);
  const uint64_t bodyLength = static_cast<uint64_t>(length < 0 ? -length : length);
  if (bodyLength > limit - pos_ - 4) return Fail(Damage::BeyondEnd, bodyLength);
  record.offset = pos_;
  record.storedLength = length;
  record.compressed = length > 0;

  RecordData data(record, sink);
  const bool sound = ReadRecordBody(file_, pos_ + 4, bodyLength, record.compressed, in_, data_, data, sink);
  if (sound) data.Finish();
  sink.End(sound);
  if (!sound) return Fail(data.Stopped() ? Damage::NotTaken : Damage::Body);
  pos_ += 4 + bodyLength;
  return true;
}

bool PackageRecordReader::Next(PackageRecord& record, std::string* content, uint64_t contentLimit) {
  if (content) content->clear();
  ContentCollector collector(content, contentLimit);
  if (Next(record, collector)) return true;
  if (collector.Over()) Fail(Damage::OverLimit, contentLimit);
  return false;
}

}  // namespace pkg
