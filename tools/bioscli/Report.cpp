/*
 * Implements Value, a tree of scalars, byte strings, lists and keyed objects that commands fill
 * with their results. It renders two ways: Json as compact JSON and Text as indented lines for
 * people. Add and Push append members and return the value so calls chain. WithText attaches a
 * ready-made text form that Text and Scalar print instead of the default rendering, while Json
 * ignores it. Inline decides whether a member fits after its label or needs its own indented
 * block.
 */
#include "Report.h"

#include "HexDump.h"
#include "Numbers.h"
#include "JsonText.h"

namespace bioscli {

using tooltext::JsonString;
using tooltext::PrintableText;

namespace {
// Sixteen bytes is one hex dump line.
constexpr size_t kInlineBytes = 16;  // more bytes than this print as a hex dump
}  // namespace

Value Value::Bool(bool b) {
  Value v;
  v.kind_ = Kind::kBool;
  v.number_ = b ? 1 : 0;
  return v;
}

Value Value::Int(int64_t n) {
  Value v;
  v.kind_ = Kind::kInt;
  v.number_ = n;
  return v;
}

Value Value::HexInt(int64_t n, int digits) {
  Value v = Int(n);
  // Digits of 0 or less become 1, so a nonzero hexDigits_ marks hex display. Json still prints the
  // number in decimal.
  v.hexDigits_ = digits > 0 ? digits : 1;
  return v;
}

Value Value::Text(std::string text) {
  Value v;
  v.kind_ = Kind::kText;
  v.text_ = std::move(text);
  return v;
}

Value Value::Bytes(std::vector<uint8_t> bytes, uint64_t base) {
  Value v;
  v.kind_ = Kind::kBytes;
  v.bytes_ = std::move(bytes);
  v.base_ = base;
  return v;
}

Value Value::List() {
  Value v;
  v.kind_ = Kind::kList;
  return v;
}

Value Value::Object() { return Value(); }

Value& Value::Add(const std::string& key, Value value) {
  members_.emplace_back(key, std::move(value));
  return *this;
}

Value& Value::Push(Value value) {
  // Lists store their items in the same members_ vector as objects, each with an empty key.
  members_.emplace_back(std::string(), std::move(value));
  return *this;
}

Value& Value::WithText(std::string text) {
  textForm_ = std::move(text);
  hasTextForm_ = true;
  return *this;
}

std::string Value::Json() const {
  switch (kind_) {
    case Kind::kBool:
      return number_ ? "true" : "false";
    case Kind::kInt:
      return std::to_string(number_);
    case Kind::kText:
      return JsonString(text_);
    case Kind::kBytes:
      // Bytes become one string of hex digits: {0x01, 0xAB} gives "01ab".
      return "\"" + HexDigits(bytes_.data(), bytes_.size()) + "\"";
    case Kind::kList:
    case Kind::kObject: {
      const bool object = kind_ == Kind::kObject;
      std::string out = object ? "{" : "[";
      for (size_t i = 0; i < members_.size(); ++i) {
        if (i) out += ",";
        if (object) out += JsonString(members_[i].first) + ":";
        out += members_[i].second.Json();
      }
      return out + (object ? "}" : "]");
    }
  }
  return "null";
}

std::string Value::Scalar() const {
  // A text form overrides every kind here, just as it does in Text.
  if (hasTextForm_) return textForm_;
  switch (kind_) {
    case Kind::kBool:
      return number_ ? "yes" : "no";
    case Kind::kInt:
      // HexInt(31, 4) shows as "0x001F"; plain Int shows decimal.
      return hexDigits_ ? Hex(static_cast<uint64_t>(number_), hexDigits_) : std::to_string(number_);
    case Kind::kText:
      return PrintableText(text_);
    case Kind::kList: {  // a list of scalars on one line
      std::string out;
      for (const auto& m : members_) out += (out.empty() ? "" : " ") + m.second.Scalar();
      return out.empty() ? "(none)" : out;
    }
    case Kind::kObject: {  // an object of scalars on one line
      std::string out;
      for (const auto& m : members_) {
        if (!out.empty()) out += ", ";
        std::string label = m.first;
        // Underscores become spaces, so "configuration_table" shows as "configuration table".
        for (char& c : label) c = c == '_' ? ' ' : c;
        out += label + " " + m.second.Scalar();
      }
      return out;
    }
    case Kind::kBytes: {  // a few bytes on one line: hex, then the printable characters
      std::string hex, chars;
      for (uint8_t b : bytes_) {
        hex += (hex.empty() ? "" : " ") + HexDigits(&b, 1);
        chars += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
      }
      // For example, bytes 41 42 give "41 42  |AB|".
      return bytes_.empty() ? "(none)" : hex + "  |" + chars + "|";
    }
  }
  return "";
}

bool Value::Inline() const {
  // A text form is inline only when it has no newline. Bytes are inline up to one dump line, and
  // objects never are.
  if (hasTextForm_) return textForm_.find('\n') == std::string::npos;
  if (kind_ == Kind::kBytes) return bytes_.size() <= kInlineBytes;
  if (kind_ == Kind::kObject) return false;
  // A list is inline only when every item is inline and no item is a list or object without a text
  // form.
  if (kind_ == Kind::kList)
    for (const auto& m : members_)
      if (!m.second.Inline() ||
          (!m.second.hasTextForm_ && (m.second.kind_ == Kind::kObject || m.second.kind_ == Kind::kList)))
        return false;
  return true;
}

std::string Value::Text(int indent) const {
  const std::string pad(static_cast<size_t>(indent), ' ');
  // Each line of the text form gets the indent. A trailing newline adds no empty line, because the
  // loop stops at the end of the text.
  if (hasTextForm_) {
    std::string out;
    size_t start = 0;
    while (start < textForm_.size()) {
      size_t end = textForm_.find('\n', start);
      if (end == std::string::npos) end = textForm_.size();
      out += pad + textForm_.substr(start, end - start) + "\n";
      start = end + 1;
    }
    return out;
  }
  if (kind_ == Kind::kBytes) return HexDump(bytes_.data(), bytes_.size(), base_, indent);
  if (kind_ == Kind::kList) {
    if (Inline()) return pad + Scalar() + "\n";
    std::string out;
    // Each item prints through Scalar, so an object item is flattened to one "key value, key
    // value" line.
    for (const auto& m : members_) out += pad + "- " + m.second.Scalar() + "\n";
    return out;
  }
  if (kind_ != Kind::kObject) return pad + Scalar() + "\n";
  std::string out;
  for (const auto& m : members_) {
    std::string label = m.first;
    for (char& c : label) c = c == '_' ? ' ' : c;
    const Value& v = m.second;
    if (v.Inline()) {
      out += pad + label + ": " + v.Scalar() + "\n";
    } else if (v.kind_ == Kind::kBytes && !v.hasTextForm_) {
      out += pad + label + ": " + std::to_string(v.bytes_.size()) + " bytes\n" + v.Text(indent + 2);
    } else {
      // Anything else that is not inline gets the label alone, then its own block indented two
      // more blanks.
      out += pad + label + ":\n" + v.Text(indent + 2);
    }
  }
  return out;
}

}  // namespace bioscli
