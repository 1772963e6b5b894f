// Frozen: language keys and built-in texts that packages in the field rely on (docs/CONVENTIONS.md).
#include "ui/LanguageStrings.h"

#include <cstdint>
#include <memory>

#include "util/AsciiText.h"
#include "util/SelfDelimitedList.h"

namespace stub {

namespace {

// Items have the form NAME = number, searched by LanguageNameFor as a substring of each item, so
// the first item containing the number wins: 26 yields CROATIAN rather than SERBIAN.
const char* const kLanguageTable =
    "|AFRIKAANS    = 54|ALBANIAN     = 28|ARABIC       = 01|BASQUE       = 45|BELARUSIAN   = 35"
    "|BULGARIAN    = 02|CATALAN      = 03|CHINESE      = 04|CROATIAN     = 26|CZECH        = 05"
    "|DANISH       = 06|DUTCH        = 19|ENGLISH      = 09|ESTONIAN     = 37|FAEROESE     = 56"
    "|FARSI        = 41|FINNISH      = 11|FRENCH       = 12|GERMAN       = 07|GREEK        = 08"
    "|HEBREW       = 13|HUNGARIAN    = 14|ICELANDIC    = 15|INDONESIAN   = 33|ITALIAN      = 16"
    "|JAPANESE     = 17|KOREAN       = 18|LATVIAN      = 38|LITHUANIAN   = 39|NORWEGIAN    = 20"
    "|POLISH       = 21|PORTUGUESE   = 22|ROMANIAN     = 24|RUSSIAN      = 25|SERBIAN      = 26"
    "|SLOVAK       = 27|SLOVENIAN    = 36|SPANISH      = 10|SWEDISH      = 29|THAI         = 30"
    "|TURKISH      = 31|UKRAINIAN    = 34|VIETNAMESE   = 42|CHINESE(SIMPLIFIED)  = 2052"
    "|CHINESE(TRADITIONAL) = 1028|DUTCH(FLEMISH)       = 2067|DUTCH(STANDARD)      = 1043"
    "|PORTUGUESE(PORTUGAL) = 2070|PORTUGUESE(BRAZIL)   = 1046|SERBIAN(LATIN)       = 2074"
    "|SERBIAN(CYRILIC)     = 3098|";

// The texts a language block may leave out, by upper-case key. (A table rather than a
// map: nothing to build at start-up, and no tree code in the stub.)
const struct {
  const char* key;
  const char* text;
} kDefaults[] = {
    {"CHARSET", "0"},
    {"FONTSIZE", "8"},
    {"FONTNAME", "Tahoma"},
    {"S0", "Brisel Installation Suite"},
    {"S1", "Extracting Files..."},
    {"S2", "Brisel will extract files to your Temp Drive (<DRIVE>)<P>"},
    {"S3", "Limited Free Space on your Temp Drive! (<DRIVE>)<P>"},
    {"S4", "<P>Estimated space required on your Temp drive is: <T>  <SPACE_REQ> MB<P>"},
    {"S5", "Free space available on your Temp drive is: <T>  <SPACE_AVAIL> MB<P>"},
    {"S6", "<P>Continue with Setup?<P>"},
    {"S7", "Bad CRC!<P>This indicates that your setup file might be corrupted..."},
    {"S8", "Please insert <B>DISK #<DISK_NUM></B> and press OK to continue"},
    {"S10", "Downloading File..."},
    {"S11",
     "<b>INTERNET DOWNLOAD</b><p><p>Brisel will download the Setup File from the Internet...<p>"
     "Please make sure your Internet connection is properly set.<p><p>Continue with Setup?<p><P>"
     "Size: <SIZE> MB<P>"},
    {"S12", "No valid Internet Connection.<p>Can not Download File!"},
    {"S13", "Bad Signature!<P>The setup file is not signed by <PUBLISHER>, so it was not run."},
    {"BTNTEXT", "|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|"},
    {"ATTENTION", "Attention"},
    {"CONFIRM", "Confirm"},
    {"ERROR", "Error"},
};

// Integer of a whole decimal text (optional sign and surrounding blanks); def otherwise.
int ToInt(const std::string& text, int def) {
  std::int64_t v = 0;
  // Text ParseInt64 rejects, or a value outside -2147483647 to 2147483647, gives def, so FontSize
  // falls back to 8 for an entry like "large".
  if (!stub::ParseInt64(text, v) || v < -2147483647LL || v > 2147483647LL) return def;
  return static_cast<int>(v);
}

std::string Upper(const std::string& s) { return stub::AsciiUpper(s); }

}  // namespace

std::string LanguageNameFor(unsigned primaryLanguage) {
  std::string digits = std::to_string(primaryLanguage);
  // Pad to the table's two-digit form: 9 becomes "09" and finds ENGLISH; longer numbers such as
  // 2052 stay as they are.
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  for (const std::string& item : SelfDelimitedList::Fields(kLanguageTable)) {
    if (item.find(digits) == std::string::npos) continue;
    // Name part before '=', trimmed of blanks: "ENGLISH      = 09" gives "ENGLISH".
    return stub::TrimBlanks(item.substr(0, item.find('=')));
  }
  // Numbers found in no item, such as 99, give an empty name, which the constructor's search
  // treats as no match.
  return "";
}

std::string LanguageDefault(const std::string& key) {
  // kDefaults keys are stored upper case, so the lookup ignores case: "s7" and "S7" find the same
  // text.
  const std::string upper = Upper(key);
  for (const auto& d : kDefaults)
    if (upper == d.key) return d.text;
  return std::string();
}

LanguageStrings::LanguageStrings(const std::string& block, unsigned primaryLanguage) {
  // Each field of the block is one language entry, itself a list whose field 0 is the entry's
  // name.
  const std::vector<std::string> entries = SelfDelimitedList::Fields(block);
  auto find = [&](const std::string& name) -> int {
    // Names compare trimmed and case-insensitively; an empty wanted name matches nothing, so an
    // unknown system language falls through to the next choice.
    const std::string want = Upper(stub::TrimBlanks(name));
    if (want.empty()) return -1;
    for (size_t i = 0; i < entries.size(); ++i)
      if (Upper(stub::TrimBlanks(SelfDelimitedList::Field(entries[i], 0))) == want) return static_cast<int>(i);
    return -1;
  };
  int chosen = find(LanguageNameFor(primaryLanguage));
  // The single-entry fallback needs the block to count exactly one field and that field to exist.
  if (chosen < 0 && SelfDelimitedList::Count(block) == 1 && !entries.empty()) chosen = 0;
  if (chosen < 0) chosen = find("English");
  if (chosen < 0) return;
  m_entry = entries[chosen];
  m_name = stub::TrimBlanks(SelfDelimitedList::Field(m_entry, 0));
}

std::string LanguageStrings::Text(const std::string& key, const std::string& def) const {
  // An empty key returns def without searching the entry.
  if (m_entry.empty() || key.empty()) return def;
  return SelfDelimitedList::Value(m_entry, key, def, "");
}

// Parses the entry's text or the default; a non-numeric value such as "abc" also ends at the
// integer default.
int LanguageStrings::Charset() const { return ToInt(Text("Charset", "0"), 0); }
int LanguageStrings::FontSize() const { return ToInt(Text("FontSize", "8"), 8); }
std::string LanguageStrings::FontName() const { return Text("FontName", "Tahoma"); }

namespace {

// g_chosen caches the entry chosen from these sources; LangSetup and LangReset drop it so Chosen
// builds it again.
LanguageBlockSource g_blockSource = nullptr;
PrimaryLanguageSource g_primarySource = nullptr;
std::unique_ptr<LanguageStrings> g_chosen;
unsigned g_primary = 9;

const LanguageStrings& Chosen() {
  if (!g_chosen) {
    // Built lazily on the first lookup, so sources given by LangSetup take part only in lookups
    // made after it.
    g_primary = g_primarySource ? g_primarySource() : 9;
    g_chosen = std::make_unique<LanguageStrings>(g_blockSource ? g_blockSource() : std::string(), g_primary);
  }
  return *g_chosen;
}

}  // namespace

void LangSetup(LanguageBlockSource blockSource, PrimaryLanguageSource primaryLanguageSource) {
  g_blockSource = blockSource;
  g_primarySource = primaryLanguageSource;
  g_chosen.reset();
}

void LangReset() { g_chosen.reset(); }

std::string LangText(const std::string& key, const std::string& def) { return Chosen().Text(key, def); }
// Falls back to the built-in default of this key, so a missing "s7" gives the S7 text and a key
// without a default gives "".
std::string LangText(const std::string& key) { return Chosen().Text(key, LanguageDefault(key)); }
int LangCharset() { return Chosen().Charset(); }
int LangFontSize() { return Chosen().FontSize(); }
std::string LangFontName() { return Chosen().FontName(); }

// Asks the primary-language source on each call instead of using the cached choice.
std::string SystemLanguageName() { return LanguageNameFor(g_primarySource ? g_primarySource() : 9); }

// "|Hello <?>|" with argument "Ann" gives "Hello Ann"; "||" gives an empty text; "|abc" keeps its
// bar.
std::string ResolveIniLangText(const std::string& rawValue, const std::string& def, const std::string& argument) {
  std::string value = rawValue;
  if (value.empty()) {
    value = def;
  } else if (value == "|") {
    value.clear();
  } else if (value.size() >= 2 && value.front() == '|' && value.back() == '|') {
    value = value.substr(1, value.size() - 2);
  }
  // The search resumes after the inserted argument, so an argument containing "<?>" is not
  // expanded again; a def used for a missing value is expanded too.
  for (size_t pos = value.find("<?>"); pos != std::string::npos; pos = value.find("<?>", pos + argument.size()))
    value.replace(pos, 3, argument);
  return value;
}

bool IsRightToLeftCharset(int charset) { return charset == 177 || charset == 178; }

}  // namespace stub
