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
    ReadPcKey(p);  // the key only acknowledges
  }
  ShowNotice(sh, "");
}
