// Fuzz target: a profile file of arbitrary text, then a sequence of reading
// and changing operations with arbitrary names and values.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CProfile.h"

namespace {

// Created once per process, on the first call, in /dev/shm when writable and in /tmp otherwise; it
// aborts if the directory cannot be made. Every input reuses the same p.ini.
std::string ProfilePath() {
  static std::string path = [] {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = std::string(base) + "/fuzzprofile-XXXXXX";
    if (!mkdtemp(&templ[0])) abort();
    return templ + "/p.ini";
  }();
  return path;
}

// Returns the whole file as bytes, or an empty string if it cannot be opened.
std::string ReadAll(const std::string& path) {
  std::string text;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string path = ProfilePath();
  std::string text = in.ConsumeRandomLengthString(12000);
  // Each input overwrites the file with up to 12000 random bytes before the profile is constructed
  // on it.
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  // Taken before any operation. Past kMaxText, the file must stay byte for byte as written after
  // every step; otherwise it may change but must never grow past kMaxText.
  const bool tooLong = text.size() > CProfile::kMaxText;
  CProfile profile(path.c_str());
  // At most eight operations, stopping early when the input runs out.
  for (int step = 0; step < 8 && in.remaining_bytes() > 0; ++step) {
    int op = in.ConsumeIntegralInRange(0, 10);
    std::string section = in.ConsumeRandomLengthString(40);
    std::string key = in.ConsumeRandomLengthString(40);
    std::string value = in.ConsumeRandomLengthString(300);
    switch (op) {
      case 0: {
        // bufSize stays below the 102-byte buffer. Every byte is first set to 0x5a, so any change
        // at or past bufSize shows a write beyond the given size.
        int bufSize = in.ConsumeIntegralInRange(0, 100);
        char buf[102];
        memset(buf, 0x5a, sizeof buf);
        profile.StringGet(section.c_str(), key.c_str(), value.c_str(), buf, bufSize);
        for (int i = bufSize; i < static_cast<int>(sizeof buf); ++i)
          if (buf[i] != 0x5a) abort();  // written behind the given size
        break;
      }
      case 1: {
        CString out;
        profile.StringGet(section.c_str(), key.c_str(), value.c_str(), out);
        // A result longer than 79 characters is accepted only when it equals the default passed
        // in.
        if (out.GetLength() > 79 && out != value.c_str()) abort();
        break;
      }
      case 2:
        profile.IntGet(section.c_str(), key.c_str(), 7);
        break;
      case 3:
        profile.StringSet(section.c_str(), key.c_str(), value.c_str());
        break;
      case 4:
        profile.IntSet(section.c_str(), key.c_str(), static_cast<int>(value.size()));
        break;
      case 5:
        profile.EntryAdd(section.c_str(), key.c_str());
        break;
      case 6:
        profile.EntryDel(section.c_str(), key.c_str());
        break;
      case 7:
        profile.SectionAdd(section.c_str());
        break;
      case 8:
        profile.SectionDel(section.c_str());
        break;
      case 9: {
        // An empty value becomes one NUL byte, so BinarySectSet always gets at least one byte.
        std::string bytes = value.empty() ? std::string(1, '\0') : value;
        profile.BinarySectSet(section.c_str(), reinterpret_cast<unsigned char*>(&bytes[0]),
                              static_cast<int>(bytes.size()));
        break;
      }
      case 10: {
        int count = in.ConsumeIntegralInRange(0, 400);
        unsigned char buf[400];
        // A count of 0 passes a null buffer. The result must not be negative and, with a buffer,
        // not above count.
        int got = profile.BinarySectGet(section.c_str(), count ? buf : nullptr, count);
        if (got < 0 || (count && got > count)) abort();
        break;
      }
    }
    // The file is read back after every step, so a loss is tied to the operation that caused it.
    std::string now = ReadAll(path);
    if (tooLong ? now != text : now.size() > CProfile::kMaxText) abort();  // never loses a tail
  }
  return 0;
}
