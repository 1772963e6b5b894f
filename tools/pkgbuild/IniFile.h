#pragma once
// An ini file read the way the update agent's profile reader reads it: sections and keys
// without regard to case, values without the blanks at their ends and without one pair
// of outer quotes, and the first of two equal keys winning. What that reader would take
// differently from what its author meant (a key twice, a section twice, a line outside
// any section, a line without "=") is collected as a problem.
#include <string>
#include <utility>
#include <vector>

namespace pkgbuild {

class IniFile {
 public:
  explicit IniFile(const std::string& text);

  // The value of section/key; false when there is none.
  bool Get(const std::string& section, const std::string& key, std::string& value) const;
  bool Has(const std::string& section) const;
  // The keys of a section (its first occurrence), in order.
  std::vector<std::string> Keys(const std::string& section) const;
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
  };
  const Section* Find(const std::string& name) const;

  std::vector<Section> sections_;
  std::vector<std::string> problems_;
};

}  // namespace pkgbuild
