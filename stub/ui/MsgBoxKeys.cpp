/*
 * Decides what a key in a message box does, without touching any window: move the focus to another
 * button, close the box with a result, or leave the key for normal dispatch. The window binding
 * passes the button set, the slot that has the focus and the input, then acts on the returned
 * action.
 */
#include "ui/MsgBoxKeys.h"

#include <cctype>

namespace stub {

namespace {

int Upper(int c) { return std::toupper(static_cast<unsigned char>(c)); }

// The mnemonic of a label: the character after its first "&", or its first character.
int Mnemonic(const std::string& label) {
  size_t amp = label.find('&');
  // Without an "&", the first character counts; a trailing "&" gives 0, which no letter key
  // matches.
  if (amp == std::string::npos) return label.empty() ? 0 : Upper(label[0]);
  return amp + 1 < label.size() ? Upper(label[amp + 1]) : 0;
}

BoxAction CloseWith(int result) {
  BoxAction a;
  a.kind = BoxAction::Close;
  a.result = result;
  return a;
}

BoxAction FocusOn(int slot) {
  BoxAction a;
  // A negative slot returns a None action, so the key goes on to normal dispatch.
  if (slot < 0) return a;
  a.kind = BoxAction::Focus;
  a.slot = slot;
  return a;
}

}  // namespace

BoxAction DecideBoxInput(const ButtonSet& set, int focusSlot, BoxInput input) {
  // Arrow and Tab movement starts from the set's default slot when no button has the focus.
  const int current = focusSlot >= 0 ? focusSlot : set.focusSlot;
  if (input.kind == BoxInput::AltChar) {
    // Alt+character: the leftmost button whose label's second character matches.
    for (int s = 0; s < set.count; ++s) {
      const std::string& label = set.slots[s].label;
      // A character code of 0 never matches. The second label character is compared with the
      // character as typed and upper-cased; the leftmost match wins.
      if (label.size() >= 2 && input.code != 0 &&
          (label[1] == static_cast<char>(input.code) || label[1] == static_cast<char>(Upper(input.code))))
        return CloseWith(set.slots[s].result);
    }
    return {};
  }
  switch (input.code) {
    case kKeyEscape:
      return CloseWith(kResultNone);
    case kKeyLeft:
    case kKeyUp:
      return FocusOn(PreviousSlot(set, current));
    case kKeyTab:
    case kKeyRight:
    case kKeyDown:
      return FocusOn(NextSlot(set, current));
    case kKeyReturn:
      // Return uses only the focused button, not the set's default. With the focus off the
      // buttons, Return is left unhandled.
      if (focusSlot >= 0 && focusSlot < set.count) return CloseWith(set.slots[focusSlot].result);
      return {};
    default:
      break;
  }
  // Virtual-key codes of letters equal their upper-case ASCII values, so they compare directly
  // with the upper-cased mnemonics.
  if (input.code >= 'A' && input.code <= 'Z') {
    // A letter chooses by mnemonic; the rightmost match wins.
    for (int s = set.count - 1; s >= 0; --s)
      if (Mnemonic(set.slots[s].label) == input.code) return CloseWith(set.slots[s].result);
  }
  return {};
}

}  // namespace stub
