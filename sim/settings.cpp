// Reader of the simulator's settings file.
#include "settings.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "sim_wire.h"

namespace kebsim {
namespace {

// Thrown by the parsing helpers; ApplySettingsText catches it and puts the file name and line
// number in front of `what`.
struct ParseError {
  std::string what;
};

// A string of only blanks gives an empty one.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Runs of whitespace split the words, so an empty value gives none; keys that need the value's own
// spacing read the raw value instead.
std::vector<std::string> SplitWords(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  std::string x;
  while (in >> x) w.push_back(x);
  return w;
}

// Base 0 accepts decimal, 0x hex and 0-prefixed octal: "16" and "0x10" both give 16, "010" gives
// 8.
unsigned long long Number(const std::string& s, unsigned long long max) {
  // Refused here because strtoull would return 0 for it with nothing left over.
  if (s.empty()) throw ParseError{"missing number"};
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  // Refuses overflow, trailing text such as "12a", and a leading '-', which strtoull would wrap to
  // a huge value.
  if (errno || *end || s[0] == '-') throw ParseError{"bad number '" + s + "'"};
  if (v > max) throw ParseError{"number out of range '" + s + "'"};
  return v;
}

// Colons, blanks and dashes only separate, so "de:ad" and "dead" both give 0xDE 0xAD; an empty
// string gives no bytes.
Bytes Hex(const std::string& s) {
  std::string h;
  for (char c : s)
    if (c != ':' && c != ' ' && c != '-') h += c;
  if (h.size() % 2) throw ParseError{"odd number of hex digits"};
  Bytes out;
  for (size_t i = 0; i < h.size(); i += 2) {
    char* end = nullptr;
    std::string pair = h.substr(i, 2);
    unsigned long v = std::strtoul(pair.c_str(), &end, 16);
    if (*end) throw ParseError{"bad hex digits '" + pair + "'"};
    out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

// Empty or absolute paths, and any path when there is no base folder, come back unchanged;
// "img.bin" under "/etc/sim" becomes "/etc/sim/img.bin".
std::string Resolve(const std::string& baseDir, const std::string& p) {
  if (p.empty() || p[0] == '/' || baseDir.empty()) return p;
  return baseDir + "/" + p;
}

// Reads at most `limit` bytes plus one, so that an endless file cannot hang the reader.
bool ReadFile(const std::string& path, Bytes& out, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(limit + 1, 0);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // A result of `limit` plus one bytes tells the caller the file is longer than allowed.
  out.resize(static_cast<size_t>(in.gcount()));
  return true;
}

void Need(const std::vector<std::string>& w, size_t n, const char* usage) {
  if (w.size() < n) throw ParseError{std::string("expected: ") + usage};
}

// key=value options behind the positional words of a line.
std::string Option(const std::string& word, const char* key) {
  std::string k = std::string(key) + "=";
  // An empty result stands for both "other key" and "empty value", so a word like "media=" ends up
  // as an unknown option.
  return word.compare(0, k.size(), k) == 0 ? word.substr(k.size()) : std::string();
}

// "OFFSET:HEX" of a fault's data option.
void FaultData(Fault& f, const std::string& v) {
  // Only the first colon splits; later ones are separators that Hex drops, so "4:aa:bb" puts 0xAA
  // 0xBB at offset 4.
  size_t colon = v.find(':');
  if (colon == std::string::npos) throw ParseError{"fault data is OFFSET:HEX"};
  f.dataAt = static_cast<size_t>(Number(v.substr(0, colon), 0xFFFF));
  f.data = Hex(v.substr(colon + 1));
}

// The first word is the target; each later word is KEY=VALUE, a repeated key overwrites the
// earlier one, and keys not given keep the Fault's initial values.
Fault ParseFault(const std::vector<std::string>& w) {
  Need(w, 2, "fault TARGET errno=N|drv_status=N|bios_status=N|error_code=N|signature=N|data=OFFSET:HEX [count=N]");
  Fault f;
  f.target = w[0];
  for (size_t i = 1; i < w.size(); ++i) {
    const std::string& o = w[i];
    size_t eq = o.find('=');
    if (eq == std::string::npos) throw ParseError{"fault option without '=': " + o};
    std::string k = o.substr(0, eq), v = o.substr(eq + 1);
    // count=0 turns the fault off: Simulator::TakeFault skips a fault whose count is zero and
    // counts a positive one down on each use.
    if (k == "errno")
      f.errnoValue = static_cast<int>(Number(v, 4095));
    else if (k == "drv_status")
      f.drvStatus = static_cast<long long>(Number(v, 0xFFFFFFFFull));
    else if (k == "bios_status")
      f.biosStatus = static_cast<int>(Number(v, 0xFF));
    else if (k == "error_code")
      f.errorCode = static_cast<int>(Number(v, 0xFFFF));
    else if (k == "signature")
      f.signature = static_cast<long long>(Number(v, 0xFFFFFFFFull));
    else if (k == "count")
      f.remaining = static_cast<int>(Number(v, 1000000));
    else if (k == "data")
      FaultData(f, v);
    else
      throw ParseError{"unknown fault option '" + k + "'"};
  }
  return f;
}

using Words = std::vector<std::string>;

void Patch(Bytes& target, unsigned long long at, const Bytes& b) {
  // Written as two comparisons so that at plus the length cannot wrap: in a 16-byte image, 3 bytes
  // at 14 fail (3 > 2), while no bytes at 16 pass.
  if (at > target.size() || b.size() > target.size() - at) throw ParseError{"bytes lie outside the image"};
  std::copy(b.begin(), b.end(), target.begin() + static_cast<long>(at));
}

// The first word of a line as a number of at most `max`.
template <typename T>
T First(const Words& w, const char* usage, unsigned long long max) {
  Need(w, 1, usage);
  return static_cast<T>(Number(w[0], max));
}

// Hex bytes or "none" (or nothing) for an empty list.
Bytes HexOrNone(const Words& w) { return (w.empty() || w[0] == "none") ? Bytes() : Hex(w[0]); }

// The machine being described and the folder relative paths start from.
struct Target {
  Machine& m;
  std::string base;
};

void Flash(Target& t, const Words& w) {
  Need(w, 2, "flash SECTORS SECTOR_SIZE [FILL]");
  // Replaces the whole flash, so flash_bytes lines only last if they come after this one; 1024
  // sectors of 65536 bytes is exactly 64 MiB and passes, 1025 sectors do not.
  size_t sectors = Number(w[0], 0x10000), size = Number(w[1], 0x100000);
  if (sectors == 0 || size == 0 || sectors * size > 64u << 20)
    throw ParseError{"flash size must be between 1 byte and 64 MiB"};
  t.m.sectorSize = static_cast<uint32_t>(size);
  t.m.flash.assign(sectors * size, w.size() > 2 ? static_cast<uint8_t>(Number(w[2], 0xFF)) : 0xFF);
}

// Replaces any image with this ID by a zero-filled one; a checksummed image gives up one byte to
// its checksum, so 2 bytes still leave tokens one byte.
void Media(Target& t, const Words& w) {
  Need(w, 2, "media ID SIZE [plain]");
  uint16_t id = static_cast<uint16_t>(Number(w[0], 254));
  size_t size = Number(w[1], 1 << 20);
  if (size < 2) throw ParseError{"media size must be at least 2"};
  NvMedia nm;
  nm.image.assign(size, 0);
  nm.checksummed = !(w.size() > 2 && w[2] == "plain");
  t.m.media[id] = nm;
}

// The media must already exist, from an earlier media line or the default; bytes written now also
// end up in its defaults through Finish.
void MediaBytes(Target& t, const Words& w) {
  Need(w, 3, "media_bytes ID OFFSET HEX");
  auto it = t.m.media.find(static_cast<uint16_t>(Number(w[0], 0xFFFF)));
  if (it == t.m.media.end()) throw ParseError{"unknown media " + w[0]};
  Patch(it->second.image, Number(w[1], 0xFFFFFFFF), Hex(w[2]));
}

void TokenLine(Target& t, const Words& w) {
  Need(w, 4, "token NUMBER media=ID start=BIT width=W [string] [value=V]");
  uint16_t number = static_cast<uint16_t>(Number(w[0], 0xFFFF));
  Token tok;
  std::string value;
  bool haveMedia = false, haveStart = false, haveWidth = false;
  for (size_t i = 1; i < w.size(); ++i) {
    std::string v;
    if (!(v = Option(w[i], "media")).empty()) {
      tok.media = static_cast<uint8_t>(Number(v, 254));
      haveMedia = true;
    } else if (!(v = Option(w[i], "start")).empty()) {
      tok.startBit = static_cast<uint16_t>(Number(v, 0xFFFF));
      haveStart = true;
    } else if (!(v = Option(w[i], "width")).empty()) {
      tok.width = static_cast<uint8_t>(Number(v, 255));
      haveWidth = true;
    } else if (!(v = Option(w[i], "value")).empty())
      value = v;
    else if (w[i] == "string")
      tok.byteString = true;
    else
      throw ParseError{"unknown token option '" + w[i] + "'"};
  }
  // The value waits until these checks pass; for a byte string, width counts bytes and the start
  // must be a multiple of 8, otherwise width counts bits.
  if (!haveMedia || !haveStart || !haveWidth) throw ParseError{"token needs media=, start= and width="};
  if (tok.byteString && tok.startBit % 8) throw ParseError{"a byte-string token starts on a byte boundary"};
  if (!tok.byteString && (tok.width == 0 || tok.width > 16)) throw ParseError{"a bit-array token is 1 to 16 bits wide"};
  auto mi = t.m.media.find(tok.media);
  size_t bits = tok.byteString ? size_t(tok.width) * 8 : tok.width;
  if (mi == t.m.media.end()) throw ParseError{"token on unknown media " + std::to_string(tok.media)};
  // A checksummed media loses one byte: with 8 bytes there are 56 usable bits, so start=48
  // width=16 is refused and start=40 width=16 fits.
  size_t usable = (mi->second.image.size() - (mi->second.checksummed ? 1 : 0)) * 8;
  if (tok.startBit + bits > usable) throw ParseError{"token lies outside its media"};
  t.m.tokens[number] = tok;
  if (!value.empty()) {
    Bytes b;
    if (tok.byteString) {
      b = Hex(value);
    } else {
      uint16_t v = static_cast<uint16_t>(Number(value, 0xFFFF));
      // Low byte first: value=0x1234 gives 0x34 0x12.
      b = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    }
    TokenWrite(t.m, tok, b.data(), b.size());
  }
}

// Each word after the type is one FIRST:SECOND hex pair, "01:02" giving (0x01, 0x02); no pairs
// gives an empty order, and a repeated type keeps only its last line.
void BootOrderLine(Target& t, const Words& w) {
  Need(w, 1, "boot_order TYPE [FIRST:SECOND ...]");
  BootOrder order;
  for (size_t i = 1; i < w.size(); ++i) {
    Bytes pair = Hex(w[i]);
    if (pair.size() != 2) throw ParseError{"boot order entry must be two bytes: " + w[i]};
    order.emplace_back(pair[0], pair[1]);
  }
  t.m.bootOrders[static_cast<uint16_t>(Number(w[0], 0xFFFF))] = order;
}

void DormixDevice(Target& t, const Words& w) {
  Need(w, 1, "dormix_device HEX(10 bytes)");
  Bytes b = Hex(w[0]);
  if (b.size() != 10) throw ParseError{"dormix_device needs 10 bytes"};
  std::copy(b.begin(), b.end(), t.m.dormixDevice.begin());
}

void Interval(Target& t, const Words& w) {
  Need(w, 2, "interval INDEX HEX(7 bytes)");
  Bytes b = Hex(w[1]);
  if (b.size() != 7) throw ParseError{"interval needs 7 bytes"};
  unsigned idx = static_cast<unsigned>(Number(w[0], 0xFFFF));
  // Any index from 1 up to 0xFFFF with exactly seven bytes sets or replaces that entry.
  if (idx == 0) throw ParseError{"interval index starts at 1"};
  std::copy(b.begin(), b.end(), t.m.intervals[idx].begin());
}

// Each line replaces the set; a word that SignatureOfName rejects is read as a number, and an
// empty value leaves no services.
void Services(Target& t, const Words& w) {
  t.m.services.clear();
  for (auto& s : w) {
    uint32_t sig = SignatureOfName(s);
    if (!sig) sig = static_cast<uint32_t>(Number(s, 0xFFFFFFFF));
    t.m.services.insert(sig);
  }
}

void FlashInfo(Target& t, const Words& w) {
  Need(w, 1, "flash_info COUNT [HEX]");
  t.m.flashInfoCount = static_cast<uint16_t>(Number(w[0], 0xFFFF));
  // Always reset to 264 zero bytes; given bytes overwrite only its start, and the count is not
  // checked against them.
  t.m.flashInfo.assign(264, 0);
  if (w.size() > 1) {
    Bytes b = Hex(w[1]);
    if (b.size() > 264) throw ParseError{"flash_info holds at most 264 bytes"};
    std::copy(b.begin(), b.end(), t.m.flashInfo.begin());
  }
}

// Uses the whole raw value as the path, so blanks in it survive; a file one byte too long reads as
// kAreaSize plus one and fails the size check.
void BiosArea(Target& t, const Words& w, const std::string& value) {
  Need(w, 1, "bios_area PATH");
  Bytes b;
  std::string p = Resolve(t.base, value);
  if (!ReadFile(p, b, kAreaSize)) throw ParseError{"cannot read BIOS area image '" + p + "'"};
  if (b.size() != kAreaSize) throw ParseError{"BIOS area image must hold exactly 131072 bytes"};
  t.m.biosArea = b;
}

void Missing(Target& t, const Words& w) {
  Need(w, 1, "missing kebbapi|kebdata");
  // The set is not cleared here, so devices named by the default and by several lines all stay
  // missing.
  for (auto& d : w) {
    if (d != "kebbapi" && d != "kebdata") throw ParseError{"unknown device '" + d + "'"};
    t.m.missing.insert(d);
  }
}

// One settings key: what its line does and, for a list key, how the first
// line of the key in a file empties the default list.
struct Key {
  const char* name;
  // Gets the split words and the whole trimmed value; most entries read only one of them.
  void (*apply)(Target& t, const Words& w, const std::string& value);
  // Null for keys that set or add; for a list key it empties the list before that key's first line
  // in a file.
  void (*clearList)(Machine& m);
};

// WORDS lambdas read the words, VALUE lambdas read the raw value, and AS wraps a two-argument
// helper.
#define WORDS [](Target & t, const Words& w, const std::string&)
#define VALUE [](Target & t, const Words&, const std::string& value)
#define AS(fn) [](Target& t, const Words& w, const std::string&) { fn(t, w); }

// clang-format off
const Key kKeys[] = {
  {"driver_version",      WORDS { t.m.driverVersion = First<uint32_t>(w, "driver_version N", 0xFFFFFFFF); }, nullptr},
  {"data_driver_version", WORDS { t.m.dataDriverVersion = First<uint32_t>(w, "data_driver_version N", 0xFFFFFFFF); }, nullptr},
  {"flash",               AS(Flash), nullptr},
  {"flash_bytes",         WORDS { Need(w, 2, "flash_bytes OFFSET HEX"); Patch(t.m.flash, Number(w[0], 0xFFFFFFFF), Hex(w[1])); }, nullptr},
  {"protected_sectors",   WORDS { t.m.protectedSectors.clear();
                                  for (auto& s : w) t.m.protectedSectors.insert(static_cast<uint16_t>(Number(s, 0xFFFF))); }, nullptr},
  {"media",               AS(Media),         [](Machine& m) { m.media.clear(); }},
  {"media_bytes",         AS(MediaBytes),    nullptr},
  {"token",               AS(TokenLine),     [](Machine& m) { m.tokens.clear(); }},
  {"nve_table",           WORDS { t.m.nveTable = HexOrNone(w); }, nullptr},
  {"boot_order",          AS(BootOrderLine), [](Machine& m) { m.bootOrders.clear(); }},
  {"oem_data",            WORDS { t.m.oemData = HexOrNone(w); }, nullptr},
  {"oem_max",             WORDS { t.m.oemMax = First<uint32_t>(w, "oem_max N", 16u << 20); }, nullptr},
  {"oem_tmp_size",        WORDS { t.m.oemTmpSize = First<uint32_t>(w, "oem_tmp_size N", 16u << 20); }, nullptr},
  {"txt_status",          WORDS { t.m.txtStatus = First<uint16_t>(w, "txt_status N", 0xFFFF); }, nullptr},
  {"dormix_device",       AS(DormixDevice),  nullptr},
  {"interval",            AS(Interval),      [](Machine& m) { m.intervals.clear(); }},
  {"services",            AS(Services),      nullptr},
  {"flash_info",          AS(FlashInfo),     nullptr},
  {"bios_area",           BiosArea,          nullptr},
  {"bios_bytes",          WORDS { Need(w, 2, "bios_bytes OFFSET HEX"); Patch(t.m.biosArea, Number(w[0], 0xFFFFFFFF), Hex(w[1])); }, nullptr},
  {"smbios_dir",          VALUE { t.m.smbiosDir = Resolve(t.base, value); }, nullptr},
  {"smbios",              WORDS { Need(w, 2, "smbios TYPE.INSTANCE HEX"); t.m.smbios[w[0]] = Hex(w[1]); },
                          [](Machine& m) { m.smbios.clear(); }},
  {"state_file",          VALUE { t.m.stateFile = Resolve(t.base, value); }, nullptr},
  {"log_file",            VALUE { t.m.logFile = Resolve(t.base, value); }, nullptr},
  {"missing",             AS(Missing),       nullptr},
  {"fault",               WORDS { t.m.faults.push_back(ParseFault(w)); }, nullptr},
};
// clang-format on

#undef WORDS
#undef VALUE
#undef AS

class Applier {
 public:
  Applier(Machine& m, const std::string& baseDir) : t_{m, baseDir} {}

  void Line(const std::string& key, const std::string& value) {
    for (const Key& k : kKeys) {
      if (key != k.name) continue;
      // seen_ belongs to this Applier, so each file clears a list only once, and its later lines
      // for that key add to the list.
      if (k.clearList && seen_.insert(key).second) k.clearList(t_.m);
      k.apply(t_, SplitWords(value), value);
      return;
    }
    throw ParseError{"unknown key '" + key + "'"};
  }

  void Finish() {
    // The settings describe the factory state: checksums hold and defaults equal it.
    for (auto& kv : t_.m.media) {
      // Fixed before the copy so that the defaults hold the checksum too.
      FixMediaChecksum(kv.second);
      kv.second.defaults = kv.second.image;
    }
  }

 private:
  Target t_;
  std::set<std::string> seen_;  // list keys met so far
};

}  // namespace

uint32_t SignatureOfName(const std::string& name) {
  // The last two characters may be any bytes: "VRX12" gives 0x5A583132.
  if (name.size() != 5) return 0;
  // The word's bytes, lowest first, are letter 5, letter 4, 'X', 'Z': "VRXNV" -> 0x5A584E56.
  if (name.compare(0, 3, "VRX") != 0) return 0;
  return 0x5A580000u | (uint32_t(uint8_t(name[3])) << 8) | uint8_t(name[4]);
}

bool ApplySettingsText(const std::string& text, const std::string& baseDir, const std::string& name, Machine& m,
                       std::string& error) {
  // Lines are applied straight onto `m`, so after a failure it holds every line before the bad
  // one; Simulator::Reload discards such a machine.
  Applier a(m, baseDir);
  std::istringstream in(text);
  std::string line;
  int no = 0;
  try {
    while (std::getline(in, line)) {
      // Blank and comment lines are counted too, so the number matches the file; an error from
      // Finish carries the number of the last line.
      ++no;
      size_t hash = line.find('#');
      // A '#' starts a comment even inside a value.
      if (hash != std::string::npos) line.erase(hash);
      line = Trim(line);
      if (line.empty()) continue;
      // Only the first '=' splits the line, so fault options keep their own '='.
      size_t eq = line.find('=');
      if (eq == std::string::npos) throw ParseError{"expected 'key = value'"};
      a.Line(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
    a.Finish();
  } catch (const ParseError& e) {
    error = name + ":" + std::to_string(no) + ": " + e.what;
    return false;
  } catch (const std::exception& e) {
    error = name + ":" + std::to_string(no) + ": " + e.what();
    return false;
  }
  return true;
}

bool ApplySettingsFile(const std::string& path, Machine& m, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the settings file";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string dir;
  size_t slash = path.rfind('/');
  // "sim.conf" and "/sim.conf" both give an empty base, which leaves their relative paths relative
  // to the working directory.
  if (slash != std::string::npos) dir = path.substr(0, slash);
  return ApplySettingsText(ss.str(), dir, path, m, error);
}

}  // namespace kebsim
