// The commands that use keldata: its objects by id and the BIOS area.
#include <cstdio>
#include <cstring>
#include <vector>

#include "Commands.h"
#include "DumpFile.h"
#include "Errors.h"
#include "HexDump.h"
#include "Numbers.h"
#include "Session.h"
#include "JsonText.h"

namespace bioscli {

using tooltext::PrintableText;

namespace {

using Decoder = void (*)(const uint8_t* p, size_t size, Value& header);

void DecodeSmBios(const uint8_t* p, size_t size, Value& header) {
  // The fixed SMBIOS header is read in place from the object's first bytes; handle shows as 4 hex
  // digits.
  const auto* h = reinterpret_cast<const tagKelSmBiosHeader*>(p);
  header.Add("type", Value::Int(h->ucType))
      .Add("length", Value::Int(h->ucLength))
      .Add("handle", Value::HexInt(h->usHandle, 4));
  // The string set follows the formatted area and ends with two zero bytes
  // (the last two of `size`); one that starts with a zero holds no strings.
  unsigned count = 0;
  Value strings = Value::List();
  std::string lines;  // text: one string a line, numbered as the structure refers to them
  // A formatted length shorter than the header starts the walk at `size`, so the loop never runs
  // and the structure shows no strings.
  size_t at = h->ucLength >= sizeof(tagKelSmBiosHeader) ? h->ucLength : size;
  // The `at + 1 < size` test keeps the final zero out of the walk, and a zero byte at `at` ends
  // the set. For example, length 0x18 followed by "A\0B\0\0" (size 0x1D) reads "A" at 0x18 and "B"
  // at 0x1A, then stops at 0x1C.
  while (at + 1 < size && p[at] != 0) {
    const size_t end = at + std::strlen(reinterpret_cast<const char*>(p + at));
    const std::string s(reinterpret_cast<const char*>(p + at), end - at);
    strings.Push(Value::Text(s));
    lines += std::to_string(++count) + " \"" + PrintableText(s) + "\"\n";
    at = end + 1;
  }
  // substr drops the newline after the last string. The JSON keeps the plain list, while the text
  // form shows the numbered lines.
  header.Add("strings", strings.WithText(lines.empty() ? "(none)" : lines.substr(0, lines.size() - 1)));
}

// Takes exactly n bytes as text, so a zero byte inside them does not shorten the signature.
Value Signature(const uint8_t* p, size_t n) { return Value::Text(std::string(reinterpret_cast<const char*>(p), n)); }

// The API entry and PC lock decoders read only fixed header fields and ignore the object size.
void DecodeBiosApiEntry(const uint8_t* p, size_t, Value& header) {
  const auto* h = reinterpret_cast<const tagKelTableHeader*>(p);
  header.Add("signature", Signature(h->aucSignature, 4)).Add("revision", Value::Int(h->ucRevision));
}

void DecodePcLock(const uint8_t* p, size_t, Value& header) {
  const auto* h = reinterpret_cast<const tagKelTableHeader*>(p);
  header.Add("signature", Signature(h->aucSignature, 4))
      .Add("length", Value::Int(h->ucLength))
      .Add("revision", Value::Int(h->ucRevision));
}

void DecodeMp(const uint8_t* p, size_t, Value& header) {
  const auto* h = reinterpret_cast<const tagKelMpFloatingPointer*>(p);
  header.Add("signature", Signature(h->aucSignature, 4))
      .Add("configuration_table", Value::HexInt(h->ulConfigTable, 8))
      .Add("length", Value::Int(h->ucLength).WithText(std::to_string(h->ucLength) + " x 16 bytes"))
      .Add("specification_revision", Value::Int(h->ucSpecRevision))
      .Add("checksum", Value::HexInt(h->ucChecksum, 2))
      .Add("features", Value::Bytes(std::vector<uint8_t>(h->aucFeatures, h->aucFeatures + 5)));
}

// All `size` bytes of the object become the signature text.
void DecodeSignature(const uint8_t* p, size_t size, Value& header) { header.Add("signature", Signature(p, size)); }

// Ties a keldata id to the name accepted on the command line, a title for output, the decoder for
// its header, and whether its address is in the BIOS area.
struct ObjectKind {
  int id;
  const char* name;
  const char* title;
  Decoder decode;
  bool inArea;  // a table in the BIOS area; otherwise an SMBIOS structure of its own
};

// RunObjects lists the objects in this order, and FindObject searches them in this order.
const ObjectKind kObjects[] = {
    {KELDATA_ID_SMBIOS_BIOS, "smbios-0", "SMBIOS type 0, BIOS Information", DecodeSmBios, false},
    {KELDATA_ID_SMBIOS_SYSTEM, "smbios-1", "SMBIOS type 1, System Information", DecodeSmBios, false},
    {KELDATA_ID_SMBIOS_BASEBOARD, "smbios-2", "SMBIOS type 2, Baseboard Information", DecodeSmBios, false},
    {KELDATA_ID_SMBIOS_ENCLOSURE, "smbios-3", "SMBIOS type 3, System Enclosure", DecodeSmBios, false},
    {KELDATA_ID_SMBIOS_OEM_130, "smbios-130", "SMBIOS OEM type 130", DecodeSmBios, false},
    {KELDATA_ID_SMBIOS_OEM_131, "smbios-131", "SMBIOS OEM type 131", DecodeSmBios, false},
    {KELDATA_ID_SMBIOS_OEM_176, "smbios-176", "SMBIOS OEM type 176", DecodeSmBios, false},
    {KELDATA_ID_SMBIOS_OEM_177, "smbios-177", "SMBIOS OEM type 177", DecodeSmBios, false},
    {KELDATA_ID_SMBIOS_OEM_185, "smbios-185", "SMBIOS OEM type 185", DecodeSmBios, false},
    {KELDATA_ID_SMBIOS_OEM_188, "smbios-188", "SMBIOS OEM type 188", DecodeSmBios, false},
    {KELDATA_ID_BIOS_API_ENTRY, "bios-api-entry", "BIOS API entry structure", DecodeBiosApiEntry, true},
    {KELDATA_ID_PC_LOCK, "pc-lock", "PC lock structure", DecodePcLock, true},
    {KELDATA_ID_MP_FLOATING_POINTER, "mp", "multiprocessor floating pointer", DecodeMp, true},
    {KELDATA_ID_NVT_BCPNV, "nvt-bcpnv", "NVRAM token table \"BCPNV \"", DecodeSignature, true},
    {KELDATA_ID_NVT_DOLLAR, "nvt", "NVRAM token table \"$NVT\"", DecodeSignature, true},
};

const ObjectKind& FindObject(const std::string& text) {
  // Names are tried before numbers, so "mp" matches by name, and only text that is not a name goes
  // on to ParseNumber.
  for (const ObjectKind& k : kObjects)
    if (text == k.name) return k;
  // The 0x7FFFFFFF bound keeps the int cast in range. Text that is neither a known name nor a
  // number gets ParseNumber's UsageError.
  const int id = static_cast<int>(ParseNumber(text, 0x7FFFFFFF, "ID"));
  for (const ObjectKind& k : kObjects)
    if (id == k.id) return k;
  std::string known;
  // Builds the comma-separated id list for the error, e.g. "1, 2, 3", taken from the table itself.
  for (const ObjectKind& k : kObjects) known += (known.empty() ? "" : ", ") + std::to_string(k.id);
  throw UsageError("no object has the id " + text + " (ids: " + known + "; `bioscli objects` lists them)");
}

// The BIOS area copy; a Failure while keldata cannot read it.
const uint8_t* BiosArea(Session& session, ULONG* size) {
  // Init's result only adds a note to the error; whether GetEFSegmentPtr returns a pointer is what
  // decides.
  const bool ready = session.InitData();
  const uint8_t* area = session.Data().GetEFSegmentPtr(size);
  if (!area)
    throw Failure("keldata: the BIOS area could not be read: " + session.DataDeviceReason() +
                  (ready ? "" : " (Init failed as well)"));
  return area;
}

struct Found {
  const uint8_t* p = nullptr;
  size_t size = 0;
  uint64_t address = 0;  // physical address of an area table
};

Found Locate(Session& session, const ObjectKind& kind, const uint8_t* area) {
  Found f;
  // LinkData yields the object's bytes or null when the object is not present. The size comes from
  // keldata for that id and pointer.
  f.p = static_cast<const uint8_t*>(session.Data().LinkData(kind.id, nullptr));
  f.size = KelDataObjectSize(kind.id, f.p);
  // The physical address is the table's offset within the area copy added to the area base. A
  // table 0x1230 bytes into the copy gets KELDATA_BIOS_AREA_BASE + 0x1230. SMBIOS structures keep
  // address 0.
  if (f.p && kind.inArea) f.address = KELDATA_BIOS_AREA_BASE + static_cast<uint64_t>(f.p - area);
  return f;
}

// Builds fixed-width text rows under the header line. Size shows "-" for an absent object, and the
// address is blank unless an area table is present; "0x%05llX" gives seven characters, which fills
// the %-7s column. snprintf cuts a row that exceeds the 160-byte buffer.
std::string ObjectsTable(const std::vector<std::pair<const ObjectKind*, Found>>& rows) {
  std::string text = "   id  name            size  address  object\n";
  for (const auto& row : rows) {
    char line[160];
    const Found& f = row.second;
    char size[16] = "-", address[16] = "";
    if (f.p) std::snprintf(size, sizeof size, "%zu", f.size);
    if (f.p && row.first->inArea)
      std::snprintf(address, sizeof address, "0x%05llX", static_cast<unsigned long long>(f.address));
    std::snprintf(line, sizeof line, "%5d  %-14s %5s  %-7s  %s%s\n", row.first->id, row.first->name, size, address,
                  row.first->title, f.p ? "" : " (not present)");
    text += line;
  }
  return text;
}

}  // namespace

Report RunObjects(const Invocation&, Session& session) {
  // BiosArea runs before any lookup, so an unreadable area fails the whole listing, SMBIOS rows
  // included; the pointer is needed to compute area addresses.
  ULONG areaSize = 0;
  const uint8_t* area = BiosArea(session, &areaSize);
  Value list = Value::List();
  std::vector<std::pair<const ObjectKind*, Found>> rows;
  for (const ObjectKind& kind : kObjects) {
    const Found f = Locate(session, kind, area);
    rows.emplace_back(&kind, f);
    Value item = Value::Object();
    item.Add("id", Value::Int(kind.id)).Add("name", Value::Text(kind.name)).Add("object", Value::Text(kind.title));
    item.Add("present", Value::Bool(f.p != nullptr));
    // Size and address appear in the JSON only when present, matching the "-" and blank cells of
    // the text table built from the same rows.
    if (f.p) item.Add("size", Value::Int(static_cast<int64_t>(f.size)));
    if (f.p && kind.inArea) item.Add("address", Value::HexInt(static_cast<int64_t>(f.address), 5));
    list.Push(item);
  }
  Report r;
  r.body.Add("objects", list.WithText(ObjectsTable(rows)));
  return r;
}

Report RunObject(const Invocation& call, Session& session) {
  const ObjectKind& kind = FindObject(call.args[0]);
  // Every --length check comes before any BIOS access, so usage errors are reported without
  // reading the device.
  if (call.Has("length") && !kind.inArea)
    throw UsageError("--length applies to BIOS-area tables; an SMBIOS structure shows whole");
  const uint64_t length =
      call.Has("length") ? ParseNumber(call.options.at("length"), KELDATA_BIOS_AREA_SIZE, "--length") : 0;
  // ParseNumber accepts 0, but 0 also stands for "no --length" below, so it is refused here.
  if (call.Has("length") && length == 0) throw UsageError("--length must be at least 1");
  ULONG areaSize = 0;
  const uint8_t* area = BiosArea(session, &areaSize);
  const Found f = Locate(session, kind, area);
  if (!f.p)
    throw Failure("object " + std::to_string(kind.id) + " (" + kind.name + ", " + kind.title + ") is not present");
  size_t shown = f.size;
  // --length may be larger or smaller than the object's size. It is only clipped to the bytes left
  // in the area: with areaSize 0x20000, a table at offset 0x1FFF0 and --length 64, left is 16 and
  // 16 bytes show.
  if (length) {  // an area table's bytes go on to the end of the area at most
    const size_t left = areaSize - static_cast<size_t>(f.p - area);
    shown = length < left ? static_cast<size_t>(length) : left;
  }
  Value header = Value::Object();
  // The decoder receives the object's full size, not the shown length.
  kind.decode(f.p, f.size, header);
  Report r;
  r.body.Add("id", Value::Int(kind.id)).Add("name", Value::Text(kind.name)).Add("object", Value::Text(kind.title));
  if (kind.inArea) r.body.Add("address", Value::HexInt(static_cast<int64_t>(f.address), 5));
  r.body.Add("size", Value::Int(static_cast<int64_t>(f.size)))
      .Add("header", header)
      .Add("bytes", Value::Bytes(std::vector<uint8_t>(f.p, f.p + shown))
                        .WithText(HexDump(f.p, shown, kind.inArea ? f.address : 0, 0)));
  return r;
}

Report RunAreaDump(const Invocation& call, Session& session) {
  ULONG size = 0;
  // Writes the whole area copy, with the size keldata reported, to FILE.
  const uint8_t* area = BiosArea(session, &size);
  return DumpToFile("BIOS area 0xE0000-0xFFFFF", call, area, size);
}

}  // namespace bioscli
