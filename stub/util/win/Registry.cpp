// Reading registry values as text (the stub never writes the registry).
#include <windows.h>

#include <vector>

#include "util/AsciiText.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {

// RegQueryValueExA reports ERROR_MORE_DATA for a value larger than this, so such a value gives
// def.
constexpr DWORD kValueLimit = 10241;  // bytes read at most

// A root key's long name, its short name and its predefined handle.
struct RootName {
  const char* name;
  const char* shortName;
  HKEY key;
};

const RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},     {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},   {"HKEY_USERS", "HKU", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG}, {"HKEY_DYN_DATA", "HKDD", HKEY_DYN_DATA},
};

// Process-wide view setting; it starts false, which is the view a 32-bit program sees.
bool g_view64 = false;

// Splits "ROOT\sub\key" into the root's handle and the sub-key.
void SplitKeyPath(const std::string& keyPath, HKEY& root, std::string& subKey) {
  // Only the text before the first backslash is compared, case-insensitively. For example,
  // "hklm\Software\X" gives HKEY_LOCAL_MACHINE and "Software\X", and "HKCU" alone gives the root
  // itself with an empty sub-key.
  const std::size_t slash = keyPath.find('\\');
  const std::string first = keyPath.substr(0, slash);
  for (const RootName& r : kRoots) {
    if (AsciiEqualsNoCase(first, r.name) || AsciiEqualsNoCase(first, r.shortName)) {
      root = r.key;
      subKey = slash == std::string::npos ? std::string() : keyPath.substr(slash + 1);
      return;
    }
  }
  // An unknown first part means the whole path is read below HKEY_CURRENT_USER.
  root = HKEY_CURRENT_USER;
  subKey = keyPath;
}

std::string ValueText(DWORD type, const std::vector<char>& data, DWORD size) {
  // A REG_DWORD of any other size falls through to the text case.
  if (type == REG_DWORD && size == 4) {
    DWORD number = 0;
    memcpy(&number, data.data(), 4);
    return std::to_string(static_cast<unsigned long>(number));
  }
  // Trailing NULs are dropped and the inner ones shown as "<0>", so "a\0b\0\0" becomes "a<0>b". A
  // multi-string of 2 bytes or fewer falls through to the text case.
  if (type == REG_MULTI_SZ && size > 2) {
    std::string strings(data.data(), size);
    while (!strings.empty() && strings.back() == '\0') strings.pop_back();
    std::string joined;
    for (char c : strings) joined += c == '\0' ? std::string("<0>") : std::string(1, c);
    return joined;
  }
  // For REG_SZ and every other type, the text is cut at the first NUL, so a stored terminator
  // never reaches the result.
  const std::string text(data.data(), size);
  return text.substr(0, text.find('\0'));
}

}  // namespace

void SetRegistry64BitView(bool view64) { g_view64 = view64; }
bool Registry64BitView() { return g_view64; }

std::string ReadRegistryString(const std::string& keyPath, const std::string& valueName, const std::string& def,
                               bool view64) {
  HKEY root = nullptr;
  std::string subKey;
  SplitKeyPath(keyPath, root, subKey);
  REGSAM access = KEY_READ;
  // The 64-bit flag is added only on 64-bit Windows; on 32-bit Windows there is one view and the
  // plain read is used.
  if (view64 && IsWindows64Bit()) access |= KEY_WOW64_64KEY;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey.c_str(), 0, access, &key) != ERROR_SUCCESS) return def;
  std::vector<char> data(kValueLimit, '\0');
  DWORD type = 0, size = kValueLimit;
  const LONG status =
      RegQueryValueExA(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  // The key is closed before the result is checked, so every path after the open releases it.
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || size > kValueLimit) return def;
  return ValueText(type, data, size);
}

std::string ReadRegistryString(const std::string& keyPath, const std::string& valueName, const std::string& def) {
  return ReadRegistryString(keyPath, valueName, def, Registry64BitView());
}

}  // namespace stub
