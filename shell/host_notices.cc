/*
 * Trims the list first, then walks through it, redrawing each notice until its own key arrives.
 * The notice loop relies on shell/keys.h, so a Ctrl+C raises the exit question instead of
 * acknowledging. The serial port check only builds strings and leaves the drawing to its caller.
 */
#include "shell/host_notices.h"

#include "platform/startup_checks.h"
#include "shell/keys.h"
#include "shell/messages.h"

std::vector<std::string> HostNoticesToShow(const std::vector<std::string>& notices) {
  if (notices.size() <= kMaxHostNoticesShown) return notices;
  std::vector<std::string> shown(notices.begin(), notices.begin() + kMaxHostNoticesShown);
  // Cannot wrap or be 0, because the early return took every list of up to 3. Five notices give 3
  // shown and a rest of 2.
  const size_t rest = notices.size() - kMaxHostNoticesShown;
  shown.push_back("HOST.INI: " + std::to_string(rest) + (rest == 1 ? " more problem" : " more problems") +
                  " not shown (rptctl info lists them)");
  return shown;
}

void ShowNoticesUntilKey(Shell& sh, const std::vector<std::string>& notices) {
  if (notices.empty()) return;
  Platform& p = *sh.platform;
  for (const std::string& notice : notices) {
    std::string text = FitNotice(notice, kMaxScreenText - kNoticeKeyHint.size());
    text += kNoticeKeyHint;
    // A declined exit question makes ShellKeyPressed return false, so the same notice is drawn
    // again.
    do {
      ShowNotice(sh, text);
    } while (!ShellKeyPressed(sh));
    ReadPcKey(p);  // the key only acknowledges
  }
  ShowNotice(sh, "");
}

void ShowHostNotices(Shell& sh, const std::vector<std::string>& notices) {
  ShowNoticesUntilKey(sh, HostNoticesToShow(notices));
}

std::vector<std::string> SerialPortNotices(const Platform& p, uint16_t port_word) {
  constexpr uint16_t kCom2 = 0x8000;
  const size_t index = (port_word & kCom2) != 0 ? 1 : 0;
  const std::string& path = p.host.com[index];
  return SerialDeviceNotices(index == 0 ? "COM1" : "COM2", path, CheckSerialDevicePath(path));
}
