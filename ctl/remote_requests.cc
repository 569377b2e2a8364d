// What the near side of a remote run does with each frame the far side
// sends: one procedure a kind, from a table.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ctl/ctl_bus.h"
#include "ctl/ctl_files.h"
#include "ctl/ctl_program.h"
#include "ctl/ctl_serve.h"
#include "ctl/ctl_setup.h"
#include "ctl/remote_run.h"
#include "files/history.h"
#include "files/history_index.h"
#include "platform/regular_file.h"
#include "platform/safe_file.h"

namespace {

// The length of a control sequence at the start of bytes that a display
// of progress lines needs and that can do nothing else: the cursor moved
// up, down, left, right or to a column, the rest of a line erased (ESC [,
// digits and ";", then one of ABCDGK); 0 for anything else.
size_t ProgressSequence(std::string_view bytes) {
  // The shortest sequence is ESC [ and a letter, with no digits between.
  if (bytes.size() < 3 || bytes[0] != '\x1b' || bytes[1] != '[') return 0;
  // Looks at 16 bytes at most. ESC [ 2 K gives 4; ESC [ 2 J, which clears the screen, gives 0, and
  // so does a sequence cut off before its letter.
  for (size_t i = 2; i < bytes.size() && i < 16; ++i) {
    const char c = bytes[i];
    if ((c >= '0' && c <= '9') || c == ';') continue;
    return std::string_view("ABCDGK").find(c) != std::string_view::npos ? i + 1 : 0;
  }
  return 0;
}

// Text from the far side bound for a terminal: its line ends, the carriage
// return and the few sequences of a progress line stay; every other byte a
// terminal would obey is shown as \xHH.
std::string ForTerminal(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // Bytes from 0x7F up are not passed on either, so a two-byte UTF-8 letter is shown as two
    // \xHH.
    if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t') {
      out += bytes[i];
      continue;
    }
    if (const size_t n = ProgressSequence(bytes.substr(i)); n > 0) {
      out += bytes.substr(i, n);
      // One less than the sequence's length, as the loop adds the last step.
      i += n - 1;
      continue;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += hex;
  }
  return out;
}

// Queues an answer of a yes or no and a text. kOutputSaved has a second text in its layout, so
// with_extra must be true for it even when that text is empty; for the other answers it would be a
// field too many.
void Answer(NearRun& n, FrameKind kind, bool yes, std::string_view text,
            std::string_view extra = {}, bool with_extra = false) {
  std::string payload;
  PutByte(payload, yes ? 1 : 0);
  PutText(payload, text);
  if (with_extra) PutText(payload, extra);
  SendToFar(n, kind, payload);
}

// A name the far side asks about that the command line does not give is
// none of its business.
bool Allowed(NearRun& n, const std::string& name, FrameKind answer) {
  // When this gives false the refusal has already been answered, so the caller must not answer
  // again. It returns !c.bad, which is true here: a refused name does not end the run, a broken
  // payload does.
  if (NamedOnCommandLine(n.words, name)) return true;
  CtlWarn(n.ctl,
          n.place.host + " asked for " + name + ", which the command line does not name; refused");
  Answer(n, answer, false, "not named on the command line", {}, answer == FrameKind::kOutputSaved);
  return false;
}

// A field that is not all there is not looked for here: TakeFarFrame tests the cursor after each
// procedure.
bool OnHello(NearRun& n, PayloadCursor& c) {
  n.far_protocol = TakeNumber(c);
  n.far_version = TakeText(c, kMaxFrameName);
  n.hello = true;
  return true;
}

bool OnOutput(NearRun& n, PayloadCursor& c) {
  const std::string_view bytes = c.rest;
  // The payload is plain bytes without fields, so the cursor is emptied by hand; otherwise
  // CursorDone would call the frame bad.
  c.rest = {};
  // Output going to a file or a pipe has to stay byte for byte, so only a terminal gets the
  // altered text.
  const std::string shown = n.output_is_terminal ? ForTerminal(bytes) : std::string(bytes);
  std::fwrite(shown.data(), 1, shown.size(), n.ctl.io.out);
  if (n.output_is_terminal) std::fflush(n.ctl.io.out);
  return true;
}

bool OnError(NearRun& n, PayloadCursor& c) {
  // Altered whether or not it goes to a terminal, unlike the standard output.
  const std::string shown = ForTerminal(c.rest);
  c.rest = {};
  std::fwrite(shown.data(), 1, shown.size(), n.ctl.io.err);
  std::fflush(n.ctl.io.err);
  return true;
}

bool OnFileWanted(NearRun& n, PayloadCursor& c) {
  const std::string name = TakeText(c, kMaxFrameName);
  if (c.bad || !Allowed(n, name, FrameKind::kFile)) return !c.bad;
  if (name == "-" && n.standard_input_taken) {
    Answer(n, FrameKind::kFile, false, "the standard input can be read once");
    return true;
  }
  // Set before the read, so a failed read of - counts as the one allowed.
  n.standard_input_taken = n.standard_input_taken || name == "-";
  std::string content;
  std::string why;
  const bool read = ReadWholeFile(n.ctl.host, name, content, why);
  // The text is the contents on success and the reason on failure; the byte before it says which.
  Answer(n, FrameKind::kFile, read, read ? content : why);
  return true;
}

bool OnOutputCheck(NearRun& n, PayloadCursor& c) {
  const std::string name = TakeText(c, kMaxFrameName);
  if (c.bad || !Allowed(n, name, FrameKind::kOutputChecked)) return !c.bad;
  std::string why;
  const bool writable = OutputWritable(n.ctl.host, name, why);
  Answer(n, FrameKind::kOutputChecked, writable, why);
  return true;
}

// A bus trace goes on at the end of its file, as a line here appends it.
bool AppendOutput(NearRun& n, const std::string& name, const std::string& content,
                  std::string& why) {
  // O_APPEND puts the bytes at the file's end, and O_CREAT starts the file when there is none.
  RegularFile f = OpenRegularFile(HostPathOf(n.ctl.host, name, ""), O_WRONLY | O_CREAT | O_APPEND);
  if (f.fd < 0) {
    why = f.status.reason();
    return false;
  }
  const bool written =
      WriteAll(f.fd, {reinterpret_cast<const uint8_t*>(content.data()), content.size()});
  // Taken before the close, which could change errno.
  if (!written) why = std::strerror(errno);
  ::close(f.fd);
  return written;
}

bool OnOutputSave(NearRun& n, PayloadCursor& c) {
  // All three fields are taken before the test for a bad cursor. The order must stay that of the
  // payload: append, name, contents.
  const bool append = TakeByte(c) != 0;
  const std::string name = TakeText(c, kMaxFrameName);
  const std::string content = TakeText(c, kMaxFramePayload);
  if (c.bad || !Allowed(n, name, FrameKind::kOutputSaved)) return !c.bad;
  std::string why;
  if (append) {
    const bool appended = AppendOutput(n, name, content, why);
    Answer(n, FrameKind::kOutputSaved, appended, why, {}, true);
    return true;
  }
  const bool written =
      WriteOutputFile(n.ctl.files, n.ctl.host, name,
                      {reinterpret_cast<const uint8_t*>(content.data()), content.size()}, why);
  std::string warning;
  // Looked at only once an archive is written. A warning goes along with the answer and does not
  // turn the yes into a no.
  if (written && CodeplugFileKindOf(name) == CodeplugFileKind::kArchive) {
    CtlSetup setup;
    ReadInstallSetup(setup);
    warning = ArchiveListingWarning(n.ctl.host, setup.data_directory, name);
  }
  Answer(n, FrameKind::kOutputSaved, written, why, warning, true);
  return true;
}

// "2024-01-31 23:59:59" as a time; false for anything else.
bool ParseEntryTime(const std::string& text, DateTime& t) {
  int fields[6] = {};
  char end = 0;
  // The %c is there to catch anything after the seconds: "2024-01-31 23:59:59Z" fills seven fields
  // and fails, and "2024-01-31 23:59" fills five and fails too.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &fields[0], &fields[1], &fields[2],
                  &fields[3], &fields[4], &fields[5], &end) != 6)
    return false;
  t = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
  // A second of 60 passes, as a leap second. The day is held to 31 whatever the month, and t has
  // been changed even when this gives false.
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour < 24 &&
         t.minute < 60 && t.second < 61 && t.year >= 0;
}

// Keeps a history record of the far side in this side's history. A record that does not parse
// gives false; trouble keeping it here only gives a warning and true, so it does not end the run.
bool OnRecord(NearRun& n, PayloadCursor& c) {
  const uint8_t kind_byte = TakeByte(c);
  const std::string far_path = TakeText(c, kMaxFrameName);
  std::string line = TakeText(c, kMaxFrameName);
  const std::string archive = TakeText(c, kArchiveRecordSize);
  if (c.bad) return false;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  HistoryEntry e;
  HistoryKind kind = HistoryKind::kRead;
  const bool has_kind = RecordKindOf(kind_byte, kind);
  // A byte that names a record kind must come with a full archive, and a full archive with such a
  // byte.
  if (!ParseHistoryIndexLine(line, e) || (has_kind != (archive.size() == kArchiveRecordSize)))
    return false;
  // The entry gets the host as this side names it, and loses the file name, which belongs to the
  // far side's folder.
  e.host = n.place.host;
  e.file.clear();
  Ctl& ctl = n.ctl;
  // Remembered even when no history is kept here, so that a later kPutBack still finds the device.
  // near_path stays empty until the record has been kept.
  if (has_kind && kind == HistoryKind::kBefore && !far_path.empty())
    n.before_copies.push_back({far_path, {}, e.device});
  if (HistoryFolderOf(ctl.host, ctl.files).empty()) return true;  // HISTORY = off here
  // Without a kind there is no archive to keep, only a line for the index.
  if (!has_kind) {
    AppendCtlIndexLine(ctl, ctl.files, ctl.host, e);
    return true;
  }
  DateTime when;
  // An entry whose time cannot be read is filed under this side's present time.
  if (!ParseEntryTime(e.time, when)) when = ctl.io.clock->LocalDateTime();
  ArchiveBytes bytes{};
  std::copy(archive.begin(), archive.end(), bytes.begin());
  ArchiveRecord rec;
  DecodeArchiveRecord(bytes, rec);
  HistoryResult h = KeepHistoryRecord(ctl.files, ctl.host, when, kind, rec, e);
  if (h.status == HistoryStatus::kFailed) CtlWarn(ctl, HistoryWhy(h));
  if (h.index_io_code != kIoOk)
    CtlWarn(ctl, HistoryIndexNotice(h, IoResultMessage(h.index_io_code), 200));
  if (h.status != HistoryStatus::kKept) return true;
  // The same condition added an entry above and nothing has been added since, so the last one is
  // this record's.
  if (kind == HistoryKind::kBefore && !far_path.empty()) n.before_copies.back().near_path = h.path;
  CtlNote(ctl, (far_path.empty() ? "a record from " + n.place.host : FarPlace(n.place, far_path)) +
                   " kept here as " + h.path);
  return true;
}

bool OnPutBack(NearRun& n, PayloadCursor& c) {
  const std::string far_path = TakeText(c, kMaxFrameName);
  if (c.bad) return false;
  // Stands for a far path no record was seen for: its near path and device are empty. If a path
  // was recorded twice, the later copy is used.
  BeforeCopy copy{far_path, {}, {}};
  for (const BeforeCopy& b : n.before_copies) {
    if (b.far_path == far_path) copy = b;
  }
  CtlSayCommand(n.ctl, "    ", NearRestoreCommand(n, copy));
  return true;
}

bool OnInputWanted(NearRun& n, PayloadCursor& c) {
  const uint32_t most = TakeNumber(c);
  // One question at a time: a second one before the first is answered breaks the protocol, as does
  // asking for 0 bytes.
  if (c.bad || most == 0 || n.input_wanted) return false;
  if (n.input_ended || n.interrupt_sent) {
    // An empty kInput tells the far side the input has ended. It is sent at once, since nothing
    // more will be typed for it.
    SendToFar(n, FrameKind::kInput, {});
    return true;
  }
  // Only noted here; the answer is not sent from this procedure.
  n.input_wanted = true;
  n.input_most = most;
  return true;
}

bool OnExit(NearRun& n, PayloadCursor& c) {
  // Once this is set, TakeFarFrame refuses whatever frame follows.
  n.exit_status = TakeByte(c);
  return true;
}

struct FarFrameRule {
  FrameKind kind;
  bool (*take)(NearRun&, PayloadCursor&);
  bool before_hello;  // may come first
};

// A far kind without a row here is refused by TakeFarFrame, even if the frame reader lets it
// through.
constexpr std::array<FarFrameRule, 10> kFarFrameRules = {{
    {FrameKind::kHello, OnHello, true},
    {FrameKind::kOutput, OnOutput, false},
    {FrameKind::kError, OnError, false},
    {FrameKind::kFileWanted, OnFileWanted, false},
    {FrameKind::kOutputCheck, OnOutputCheck, false},
    {FrameKind::kOutputSave, OnOutputSave, false},
    {FrameKind::kRecord, OnRecord, false},
    {FrameKind::kPutBack, OnPutBack, false},
    {FrameKind::kInputWanted, OnInputWanted, false},
    {FrameKind::kExit, OnExit, false},
}};

}  // namespace

// Only adds to to_far; nothing is written to the connection here, so answers leave in the order
// they were queued.
void SendToFar(NearRun& n, FrameKind kind, const std::string& payload) {
  n.to_far += FrameBytes(kind, payload);
}

std::string NearRestoreCommand(const NearRun& n, const BeforeCopy& copy) {
  // The repeater it came from, however the command line named the line.
  CtlOptions opt = n.ctl.opt;
  // Works on a copy of the options, so the run's own device is unchanged. A copy with no device
  // keeps the one from the command line.
  if (!copy.device.empty()) opt.device = copy.device;
  return RestoreCommand(opt, copy.near_path);
}

// Gives false when the far side breaks the protocol: an unknown kind, a frame out of turn, or a
// payload with fields missing or bytes left over.
bool TakeFarFrame(NearRun& n, const Frame& f) {
  for (const FarFrameRule& rule : kFarFrameRules) {
    if (rule.kind != f.kind) continue;
    // After another version's hello, only its end is heard.
    if (n.refused && f.kind != FrameKind::kExit) return true;
    // The first frame must be the hello, and only the first. A kOutput before it finds false ==
    // false and is refused; a second kHello finds true == true and is refused as well.
    if (n.exit_status || n.hello == rule.before_hello) return false;
    // The cursor views f.payload, so f has to stay unchanged until the procedure is done.
    PayloadCursor c{f.payload};
    return rule.take(n, c) && CursorDone(c);
  }
  return false;
}
