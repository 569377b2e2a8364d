/*
 * One check only reads the image and draws the sum it should have; the other corrects the image in
 * place and reports once, however many bytes it changed.
 */
#include "prog/codeplug_checks.h"

#include <string>

#include "shell/messages.h"

namespace {

constexpr int kChecksumColumn = 44;
constexpr int kChecksumRow = 4;

}  // namespace

bool VerifyChecksum(Shell& sh, const CodeplugImage& im) {
  if (ChecksumMatches(im)) return true;
  Screen& s = ScreenOf(sh);
  GotoXY(s, kChecksumColumn, kChecksumRow);
  PutText(s, "checksum fail: " + std::to_string(ComputeChecksum(im)));
  return false;
}

bool CheckCodeplugLimits(Shell& sh, CodeplugImage& im) {
  bool changed = ApplyCodeplugLimits(im);
  if (changed) ShowInputError(sh, kErrEepromCorrupted);
  return changed;
}
