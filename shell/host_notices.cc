#include "shell/host_notices.h"

#include "shell/messages.h"

void ShowHostNotices(Shell& sh, const std::vector<std::string>& notices) {
  if (notices.empty()) return;
  Platform& p = *sh.platform;
  for (const std::string& notice : notices) {
    std::string text = notice.substr(0, kMaxScreenText - kNoticeKeyHint.size());
    text += kNoticeKeyHint;
    do {
      ShowNotice(sh, text);
    } while (!KeyPressed(p));
    // The key only acknowledges: an extended key goes as a whole.
    if (ReadKeyByte(p) == 0 && KeyWaitingNow(p)) ReadKeyByte(p);
  }
  ShowNotice(sh, "");
}
