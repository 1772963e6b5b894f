// What a command found, kept once and printed either as text for a person or
// as one JSON object for a program.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bioscli {

// A JSON-like value: a number, text, bytes, a list or an object with ordered
// keys. Text printing: an object's keys become labels ("old_value" prints as
// "old value"), numbers in decimal or hex, bytes as a hex dump; a value may
// carry a text form of its own that replaces the derived one.
class Value {
 public:
  enum class Kind { kBool, kInt, kText, kBytes, kList, kObject };

  static Value Bool(bool b);
  static Value Int(int64_t n);
  // A number that text shows as 0x-hex with at least `digits` digits (JSON: a number).
  static Value HexInt(int64_t n, int digits);
  static Value Text(std::string text);
  // Bytes; the hex dump counts addresses from `base`.
  static Value Bytes(std::vector<uint8_t> bytes, uint64_t base = 0);
  static Value List();
  static Value Object();

  // Appends to an object (returns it, for chaining).
  Value& Add(const std::string& key, Value value);
  // Appends to a list.
  Value& Push(Value value);
  // Replaces what text printing derives for this value.
  Value& WithText(std::string text);

  Kind GetKind() const { return kind_; }

  std::string Json() const;
  // Lines of text, each member of an object on its own line.
  std::string Text(int indent = 0) const;

 private:
  std::string Scalar() const;  // text of a bool, number or text value
  bool Inline() const;         // fits behind its label on one line

  Kind kind_ = Kind::kObject;
  int64_t number_ = 0;
  int hexDigits_ = 0;  // 0: decimal
  std::string text_;
  std::vector<uint8_t> bytes_;
  uint64_t base_ = 0;
  std::vector<std::pair<std::string, Value>> members_;  // object: keyed; list: keys empty
  std::string textForm_;
  bool hasTextForm_ = false;
};

// The outcome of one command: its values; for a command that changed or wrote
// something, a sentence saying what (text prints the sentence alone; JSON adds
// it to the object as "message"); and for a command that reports what it
// found although part of it failed, what failed (the exit code is then 1).
struct Report {
  Value body = Value::Object();
  std::string summary;
  std::string failure;
};

}  // namespace bioscli
