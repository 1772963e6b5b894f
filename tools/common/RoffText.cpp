/*
 * Builds a man page by appending roff to one string, in call order. The constructor writes the .TH
 * header, and Section, Subsection, Paragraph, Item and Lines then add to it. Only the parts passed
 * as plain text go through RoffEscape; parts passed as roff are copied as they are.
 */
#include "RoffText.h"

namespace tooltext {

std::string RoffEscape(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    // "\&" is a zero-width character that keeps a "." or "'" at the start of a line from being
    // read as a request or macro.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    // For example, "a-b\c" becomes "a\-b\ec".
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
    // Only the character after a newline counts as a line start, so a "." in the middle of a line
    // is left alone.
    lineStart = c == '\n';
  }
  return out;
}

std::string RoffBold(const std::string& text) { return "\\fB" + RoffEscape(text) + "\\fR"; }

std::string RoffItalic(const std::string& text) { return "\\fI" + RoffEscape(text) + "\\fR"; }

std::string RoffOption(const std::string& name, const char* value) {
  // A null value yields only the bold name, as for a flag.
  return RoffBold(name) + (value ? " " + RoffItalic(value) : "");
}

ManPage::ManPage(const std::string& name, int section, const std::string& source, const std::string& manual) {
  // The third .TH field is written as an empty string. Only `source` is escaped; `name` and
  // `manual` go in as given.
  text_ = ".TH " + name + " " + std::to_string(section) + " \"\" \"" + RoffEscape(source) + "\" \"" + manual +
          "\"\n.nh\n.ad l\n";
}

// The title goes inside the quotes as given, without RoffEscape; Subsection below escapes its
// title.
void ManPage::Section(const std::string& title) { text_ += ".SH \"" + title + "\"\n"; }

void ManPage::Subsection(const std::string& title) { text_ += ".SS \"" + RoffEscape(title) + "\"\n"; }

void ManPage::Paragraph(const std::string& text) { RoffParagraph(RoffEscape(text)); }

void ManPage::RoffParagraph(const std::string& roff) { text_ += ".PP\n" + roff + "\n"; }

void ManPage::Item(const std::string& tagRoff, const std::string& text) {
  // The tag is already roff, usually from RoffOption, so only the text after it is escaped.
  text_ += ".TP\n" + tagRoff + "\n" + RoffEscape(text) + "\n";
}

void ManPage::Lines(const std::string& roff) { text_ += roff + "\n"; }

}  // namespace tooltext
