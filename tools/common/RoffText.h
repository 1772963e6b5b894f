#pragma once
// Manual pages in the man macros of roff, written from the tools' own tables.
#include <string>

namespace tooltext {

// Text for roff: backslashes kept, every hyphen-minus a minus ("\-", so that options
// can be copied), a leading "." or "'" kept from being read as a request.
std::string RoffEscape(const std::string& text);
std::string RoffBold(const std::string& text);
std::string RoffItalic(const std::string& text);
// "--name VALUE" with the name bold and the value in italics.
std::string RoffOption(const std::string& name, const char* value);

class ManPage {
 public:
  // .TH NAME SECTION "" SOURCE MANUAL, without hyphenation and with ragged right lines
  // (an option is never split across lines).
  ManPage(const std::string& name, int section, const std::string& source, const std::string& manual);
  void Section(const std::string& title);
  void Subsection(const std::string& title);
  // A paragraph of plain text (escaped here).
  void Paragraph(const std::string& text);
  // A paragraph already in roff.
  void RoffParagraph(const std::string& roff);
  // A tagged paragraph: the tag in roff, the text plain.
  void Item(const std::string& tagRoff, const std::string& text);
  // Lines in roff, as they are.
  void Lines(const std::string& roff);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace tooltext
