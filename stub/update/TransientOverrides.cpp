/*
 * Holds one byte per override position, with 255 meaning unset, and converts the bytes to and from
 * the "|"-delimited text that carries them on the command line.
 */
#include "update/TransientOverrides.h"

#include "util/AsciiText.h"
#include "util/SelfDelimitedList.h"

namespace stub {

namespace {
bool InRange(int position) { return position >= 0 && position < kTransientOverrideCount; }
}  // namespace

std::uint8_t TransientOverrides::Get(int position) const {
  return InRange(position) ? values_[static_cast<std::size_t>(position)] : kOverrideNotSet;
}

bool TransientOverrides::Set(int position, std::int64_t value) {
  if (!InRange(position) || value < 0 || value > 255) return false;
  values_[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(value);
  return true;
}

bool TransientOverrides::Apply(int position, bool fileValue) const {
  const std::uint8_t value = Get(position);
  // Bytes 2 to 254 fall through like 255, so the file's value wins.
  return value <= 1 ? value == 1 : fileValue;
}

std::string TransientOverrides::Text() const {
  std::string text = "|";
  // Example: with nothing set the text is "|" followed by "255|" eight times.
  for (std::uint8_t value : values_) text += std::to_string(value) + "|";
  return text;
}

void TransientOverrides::Parse(const std::string& text) {
  for (int position = 0; position < kTransientOverrideCount; ++position) {
    std::int64_t value = 0;
    if (ParseInt64(SelfDelimitedList::Field(text, position, ""), value)) Set(position, value);
  }
}

}  // namespace stub
