/*
 * Tests for the language layer in ui/LanguageStrings.h. It maps a system primary language to a
 * table name, and picks one entry from a language block: the system language, else English, else
 * the only entry. It then looks up key=value items with fixed blank and case rules, and falls back
 * to built-in defaults. LangSetup takes two source functions; their result is kept until
 * LangReset. ResolveIniLangText substitutes the "<?>" placeholder.
 */
#include <gtest/gtest.h>

#include "ui/LanguageStrings.h"

using namespace stub;

namespace {

// Builds a language block: entries separated by 0x02, key=value items by 0x01.
std::string Entry(const std::string& name, const std::vector<std::string>& items) {
  // Worked example: Entry("English", {"Charset=0"}) gives "\x01English\x01Charset=0\x01", a list
  // whose first field is the entry name. Block wraps entries the same way using 0x02.
  std::string e = "\x01" + name + "\x01";
  for (const auto& i : items) e += i + "\x01";
  return e;
}
std::string Block(const std::vector<std::string>& entries) {
  std::string b = "\x02";
  for (const auto& e : entries) b += e + "\x02";
  return b;
}

const std::string kEnglish = Entry("English", {"Charset=0", "s0=English Title"});
const std::string kGerman = Entry("German", {"Charset=0", "s0=Deutscher Titel"});

TEST(SystemLanguageName, TableLookupByDigits) {
  struct Case {
    unsigned primary;
    const char* name;
  } cases[] = {
      {7, "GERMAN"},  // padded to "07"
      {9, "ENGLISH"},
      {1, "ARABIC"},
      {26, "CROATIAN"},             // Croatian and Serbian share 26; the first item wins
      {52, "CHINESE(SIMPLIFIED)"},  // Xhosa: "52" first occurs inside 2052
      {10, "SPANISH"},              // not "1028" or "1043": the first item containing "10"
      {99, ""},
      {0, ""},
  };
  // The cases show the number is padded to two digits and matched as a substring of the table
  // items, so the first item containing those digits wins; 99 and 0 find nothing and give "".
  for (const auto& c : cases) EXPECT_EQ(LanguageNameFor(c.primary), c.name) << c.primary;
}

// Preference order: the entry named for the system language, else English, else a block's single
// entry. Two entries matching neither give no entry.
TEST(LanguageChoice, PicksTheEntry) {
  const std::string chinese = Entry("Chinese(Simplified)", {"s0=Chinese"});
  const std::string croatian = Entry(" croatian ", {"s0=Hrvatski"});
  const std::string french = Entry("French", {"s0=Titre"});
  const std::string spanish = Entry("Spanish", {"s0=Titulo"});
  struct Case {
    std::string block;
    unsigned primary;
    const char* entry;
  } cases[] = {
      {Block({kEnglish, kGerman}), 7, "German"},
      {Block({kGerman, kEnglish}), 9, "English"},
      {Block({kEnglish}), 7, "English"},  // the only entry, whatever the system
      {Block({kGerman}), 12, "German"},
      {Block({chinese, kEnglish}), 52, "Chinese(Simplified)"},
      {Block({kGerman, kEnglish}), 52, "English"},
      {Block({croatian, kEnglish}), 26, "croatian"},  // trimmed, case-insensitive
      {Block({french, spanish}), 9, ""},              // neither system language nor English
      {Block({french, spanish}), 10, "Spanish"},
      {"", 9, ""},
      {"garbage", 9, ""},
  };
  for (const auto& c : cases) {
    LanguageStrings s(c.block, c.primary);
    EXPECT_EQ(s.EntryName(), c.entry) << c.primary;
    // In every case HasEntry is exactly "EntryName is non-empty".
    EXPECT_EQ(s.HasEntry(), std::string(c.entry) != "");
  }
}

TEST(LanguageLookup, KeysBlanksAndDefaults) {
  const std::string block =
      Block({Entry("English", {" s1 =Extracting", "s2  =  two blanks kept", "S3=upper key", "s4=", "s5=first",
                               "s5=second", "FontSize=", "Charset=abc", "FontName=Arial"})});
  // Primary 9 selects the English entry, so the keys below are looked up there.
  LanguageStrings s(block, 9);
  struct Case {
    const char* key;
    const char* def;
    const char* want;
  } cases[] = {
      {"s1", "d", "Extracting"},         // blanks after the separator and before "=" go
      {"s2", "d", "  two blanks kept"},  // blanks after "=" stay
      {"s3", "d", "upper key"},          // case-insensitive
      {"s4", "d", ""},                   // present and empty: empty, not the default
      {"s5", "d", "first"},
      {"s6", "d", "d"},
      {"s5=", "d", "first"},  // a key ending in "=" gets no second one
      {"FontSize", "8", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(s.Text(c.key, c.def), c.want) << c.key;
  // Text("FontSize") gave "" above, but the integer accessor treats that empty text as absent and
  // returns 8; "abc" likewise gives Charset 0.
  EXPECT_EQ(s.FontSize(), 8);  // empty text: the integer default
  EXPECT_EQ(s.Charset(), 0);   // not a number
  EXPECT_EQ(s.FontName(), "Arial");
}

TEST(LanguageLookup, NoEntryGivesBuiltInDefaults) {
  // No entry is chosen for primary 9 here, so French's Charset=177 is never read and all values
  // are the built-in ones.
  LanguageStrings s(Block({Entry("French", {"s0=Titre", "Charset=177"}), Entry("Spanish", {"s0=Titulo"})}), 9);
  EXPECT_EQ(s.Charset(), 0);
  EXPECT_EQ(s.FontSize(), 8);
  EXPECT_EQ(s.FontName(), "Tahoma");
  EXPECT_EQ(s.Text("s0", LanguageDefault("s0")), "Brisel Installation Suite");
}

TEST(LanguageDefaults, EveryKeyHasItsText) {
  struct Case {
    const char* key;
    const char* text;
  } cases[] = {
      {"Charset", "0"},
      {"FontSize", "8"},
      {"FontName", "Tahoma"},
      {"s0", "Brisel Installation Suite"},
      {"s1", "Extracting Files..."},
      {"s7", "Bad CRC!<P>This indicates that your setup file might be corrupted..."},
      {"s8", "Please insert <B>DISK #<DISK_NUM></B> and press OK to continue"},
      {"s10", "Downloading File..."},
      {"s12", "No valid Internet Connection.<p>Can not Download File!"},
      {"s13", "Bad Signature!<P>The setup file is not signed by <PUBLISHER>, so it was not run."},
      {"BtnText", "|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|"},
      {"Attention", "Attention"},
      {"Confirm", "Confirm"},
      {"Error", "Error"},
      {"s9", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageDefault(c.key), c.text) << c.key;
}

TEST(ProcessWideLanguage, ChoosesOnceFromTheSources) {
  // The sources are plain functions: what they read lives here.
  static int blockReads;
  static std::string block;
  blockReads = 0;
  block = Block({kEnglish, Entry("German", {"Charset=178", "FontSize=11", "s0=Titel"})});
  LangSetup(
      [] {
        ++blockReads;
        return block;
      },
      [] { return 7u; });
  EXPECT_EQ(LangText("s0"), "Titel");
  EXPECT_EQ(LangCharset(), 178);
  EXPECT_EQ(LangFontSize(), 11);
  EXPECT_EQ(LangFontName(), "Tahoma");
  EXPECT_EQ(LangText("s1"), "Extracting Files...");
  EXPECT_EQ(SystemLanguageName(), "GERMAN");
  block.clear();  // later changes of the source do not matter
  EXPECT_EQ(LangText("s0"), "Titel");
  // One read shows the block is fetched once per LangSetup and cached, not on every lookup.
  EXPECT_EQ(blockReads, 1);
  LangReset();
  EXPECT_EQ(LangText("s0"), "Brisel Installation Suite");
  // Null sources behave as an English system with an empty block, so every text comes from the
  // defaults.
  LangSetup(nullptr, nullptr);  // nothing set up: English system, no block
  EXPECT_EQ(LangText("s0"), "Brisel Installation Suite");
  EXPECT_EQ(SystemLanguageName(), "ENGLISH");
}

TEST(LanguageCharset, HebrewAndArabicReadRightToLeft) {
  struct Case {
    int charset;
    bool rtl;
  } cases[] = {{177, true}, {178, true}, {0, false}, {1, false}, {161, false}, {176, false}, {179, false}};
  for (const auto& c : cases) EXPECT_EQ(IsRightToLeftCharset(c.charset), c.rtl) << c.charset;
}

TEST(IniLangText, ValuesAndPlaceholder) {
  const char* def = "RunTimeDir (<?>)<P><P>Not Found!";
  struct Case {
    const char* raw;
    const char* want;
  } cases[] = {
      {"", "RunTimeDir (C:\\X)<P><P>Not Found!"}, {"Dir <?> missing, <?>", "Dir C:\\X missing, C:\\X"},
      {"|  kept blanks  |", "  kept blanks  "},   {"|", ""},
      {"|only leading", "|only leading"},
  };
  // An empty raw text falls back to def, and every "<?>" is replaced. A value enclosed in "|" on
  // both sides loses the bars but keeps its blanks; a lone "|" gives "", and a leading bar alone
  // is kept.
  for (const auto& c : cases) EXPECT_EQ(ResolveIniLangText(c.raw, def, "C:\\X"), c.want) << c.raw;
  // The substituted argument is not scanned again, so a marker inside it stays as written.
  EXPECT_EQ(ResolveIniLangText("a<?>b", "", "<?>"), "a<?>b");  // an argument holding the marker
}

}  // namespace
