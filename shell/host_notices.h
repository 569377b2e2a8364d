// The notices that loading HOST.INI collected, shown before the first menu:
// one at a time on the notice line (row 25), each until a key is pressed. A
// file with many bad lines costs a few keys, not one a line: past the first
// few notices, one more says how many problems were left unshown.
#ifndef SHELL_HOST_NOTICES_H_
#define SHELL_HOST_NOTICES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"

// Appended to each notice; the notice itself is fitted (FitNotice) so that
// this still fits.
constexpr std::string_view kNoticeKeyHint = " - press a key";
// Notices shown one by one before the count of the rest.
constexpr size_t kMaxHostNoticesShown = 3;

// The notices as they are shown: the first kMaxHostNoticesShown, then, when
// there are more, "HOST.INI: N more problems not shown (rptctl info lists
// them)": the technician learns where the whole list is.
std::vector<std::string> HostNoticesToShow(const std::vector<std::string>& notices);

// Each notice stays on row 25, fitted and with kNoticeKeyHint, until a key
// acknowledges it (a Ctrl+C asks the exit question instead); the row is blank
// afterwards. No notices, no wait.
void ShowNoticesUntilKey(Shell& sh, const std::vector<std::string>& notices);

// ShowNoticesUntilKey for the notices of HostNoticesToShow.
void ShowHostNotices(Shell& sh, const std::vector<std::string>& notices);

// What the start-up checks find wrong with the serial device of the port the
// port word selects (bit 15: COM2), looked at without opening it.
std::vector<std::string> SerialPortNotices(const Platform& p, uint16_t port_word);

#endif  // SHELL_HOST_NOTICES_H_
