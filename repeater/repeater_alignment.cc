#include "repeater/repeater_alignment.h"

namespace {

// Which value an alignment frame names, and its step code; false for a frame
// that names none.
bool DecodeAlignment(const std::array<uint8_t, 5>& f, int& target, uint8_t& step) {
  if (f[2] != kAlignmentParameter) return false;
  for (size_t t = 0; t < kAlignmentTargets.size(); ++t) {
    const AlignmentTarget& a = kAlignmentTargets[t];
    if (f[0] == a.target_byte && (f[1] & 0xF0) == a.code_offset) {
      target = static_cast<int>(t);
      step = f[1] & 0x0F;
      return true;
    }
  }
  return false;
}

}  // namespace

// Up, down, save and exit act on the value being adjusted only; start takes
// up any value, leaving an adjustment of another one unsaved.
bool ApplyAlignmentFrame(VirtualAlignment& al, const std::array<uint8_t, 5>& frame,
                         std::vector<uint8_t>& memory) {
  int target = -1;
  uint8_t step = 0;
  bool known = DecodeAlignment(frame, target, step);
  if (known && step == kAlignStepStart) {
    al.target = target;
    al.temporary = kAlignmentTargets[static_cast<size_t>(target)].start;
    return false;
  }
  if (!known || target != al.target) {
    ++al.ignored;
    return false;
  }
  const AlignmentTarget& a = kAlignmentTargets[static_cast<size_t>(target)];
  uint8_t& saved = memory[kAlignmentAddress + static_cast<size_t>(target)];
  bool changed = false;
  switch (step) {
    case kAlignStepUp:
      if (al.temporary < a.high) ++al.temporary;
      break;
    case kAlignStepDown:
      if (al.temporary > a.low) --al.temporary;
      break;
    case kAlignStepSave:
      changed = saved != al.temporary;
      saved = al.temporary;
      break;
    case kAlignStepExit:
      al.target = -1;
      break;
    default:
      ++al.ignored;
      break;
  }
  return changed;
}
