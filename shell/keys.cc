#include "shell/keys.h"

#include <span>

#include "shell/messages.h"

namespace {

const KeySet* FindKeySet(const Shell& sh, KeySetNumber number) {
  for (const KeySet& ks : sh.tables->key_sets) {
    if (ks.number == number) return &ks;
  }
  return nullptr;
}

bool Lookup(std::span<const KeyMapping> map, uint8_t key, int16_t* code) {
  for (const KeyMapping& m : map) {
    if (m.key == key) {
      *code = m.code;
      return true;
    }
  }
  return false;
}

}  // namespace

void SetCursor(Shell& sh, int mode) {
  Screen& s = ScreenOf(sh);
  if (mode == 0) {
    SetCursorShape(s, 0x20, 0);
  } else if ((sh.platform->equipment_word & 0x30) == 0x30) {
    SetCursorShape(s, 11, 12);  // monochrome adapter
  } else {
    SetCursorShape(s, 6, 7);
  }
}

void FlushKeyboard(Shell& sh) {
  Platform& p = *sh.platform;
  for (int i = 0; i < 15; ++i) {
    if (!KeyWaitingNow(p)) return;
    if (KeyboardTakeByte(p.keyboard) == 0 && KeyboardHasByte(p.keyboard)) {
      KeyboardTakeByte(p.keyboard);  // the scan code belongs to the same key
    }
  }
}

int16_t ReadCommandKey(Shell& sh, KeySetNumber key_set) {
  Platform& p = *sh.platform;
  const KeySet* ks = FindKeySet(sh, key_set);
  FlushKeyboard(sh);
  for (;;) {
    PcKey key = ReadPcKey(p);
    int16_t code = 0;
    if (ks != nullptr) {
      if (key.extended ? Lookup(ks->extended, key.code, &code)
                       : Lookup(ks->characters, UpCase(key.code), &code)) {
        return code;
      }
    }
    ShowInputError(sh, kErrInvalidKey);
  }
}

void DelayMs(Shell& sh, uint16_t ms) { DelayByTimeOfDay(*sh.platform, ms); }

void Beep(Shell& sh) {
  StartTone(*sh.platform, 200);
  DelayMs(sh, 100);
  StopTone(*sh.platform);
}
