// Turning a file step's outcome into what the technician reads: the message
// of every I/O code, shown as an alert. The file dialogs of both programs go
// through here so that a failure always reads the same.
#ifndef SHELL_IO_CHECK_H_
#define SHELL_IO_CHECK_H_

#include <cstdint>
#include <string_view>

#include "shell/shell.h"

// True when the file can be opened for reading and writing (closed again at
// once): one the program could not write back is as good as missing.
// No message; the result code is left clear.
bool FileExists(Shell& sh, std::string_view path);

// 0: false, nothing shown. Otherwise true, after clearing the screen (when
// clear_first is set) and showing the code's message with ShowAlert.
bool ShowIoResult(Shell& sh, int16_t code, bool clear_first);

// Takes and clears the result of the last file step, then as ShowIoResult.
bool CheckIo(Shell& sh, bool clear_first);

#endif  // SHELL_IO_CHECK_H_
