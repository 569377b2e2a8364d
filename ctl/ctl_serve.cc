/*
 * Runs a command line for a program at the other end of a connection on the standard input and
 * output, and carries its streams, questions about files, records and exit status there as frames.
 * ServeCtl moves the connection to descriptors of its own, exchanges hello and setup, then calls
 * the given runner with stdio streams that turn writes into frames and reads into questions. A
 * reader thread takes incoming frames and puts setup and replies into slots of the ServeLink,
 * where Ask waits for them. Finish must come last, since it sends the exit status, closes the
 * output and joins the reader.
 */
#include "ctl/ctl_serve.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ctl/remote_command.h"
#include "platform/safe_file.h"

#ifndef RPT_VERSION
// A build that defines no version says "unknown", and then accepts a near side that says "unknown"
// too.
#define RPT_VERSION "unknown"
#endif

namespace {

struct KindByte {
  HistoryKind kind;
  uint8_t byte;
};

// These bytes travel in record frames, so changing one changes what the other side reads.
// RecordKindByte and RecordKindOf both search this table, which keeps the two directions in step.
constexpr std::array<KindByte, 3> kRecordKinds = {{
    {HistoryKind::kRead, 0},
    {HistoryKind::kProgrammed, 1},
    {HistoryKind::kBefore, 2},
}};

// Output goes over in frames of at most this much.
constexpr size_t kOutputChunk = 1024 * 1024;

// Setting closed under state_mutex keeps a waiter from testing it just before the change and then
// sleeping through the notification. The interrupted flag stops a transfer at its next block, as
// Ctrl+C would. The caller must not hold state_mutex.
void MarkClosed(ServeLink& l) {
  {
    std::lock_guard<std::mutex> lock(l.state_mutex);
    l.closed = true;
  }
  *l.interrupted = 1;
  l.changed.notify_all();
}

// write_mutex is held for the whole frame, so frames from different threads cannot mix. Do not
// call this with state_mutex held: a failed write goes through MarkClosed, which takes it.
bool Send(ServeLink& l, FrameKind kind, std::string_view payload) {
  std::lock_guard<std::mutex> lock(l.write_mutex);
  if (l.closed) return false;
  const std::string bytes = FrameBytes(kind, payload);
  if (WriteAll(l.out_fd, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}))
    return true;
  MarkClosed(l);
  return false;
}

// What the reader hands over; false for a frame that makes no sense now.
bool Deliver(ServeLink& l, Frame&& f) {
  // An interrupt takes no slot, so it gets through while a reply is still waiting to be picked up.
  if (f.kind == FrameKind::kInterrupt) {
    *l.interrupted = 1;
    return true;
  }
  std::lock_guard<std::mutex> lock(l.state_mutex);
  std::optional<Frame>& slot = f.kind == FrameKind::kSetup ? l.setup : l.reply;
  // A slot still full means a second setup, or a reply nobody has room for. ReadFrames treats that
  // as a bad frame and ends the connection.
  if (slot) return false;
  slot = std::move(f);
  l.changed.notify_all();
  return true;
}

// Body of the reader thread. End of file, a read error or a bad frame ends in MarkClosed, which
// wakes whoever waits in Ask or ServeCtl.
void ReadFrames(ServeLink& l) {
  FrameReader r;
  r.valid_kind = NearFrameKind;
  std::array<char, 65536> buf;
  for (;;) {
    pollfd fds[2] = {{l.in_fd, POLLIN, 0}, {l.wake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Finish wrote to the wake pipe. Returning here skips MarkClosed, so a normal end does not set
    // the interrupted flag.
    if (fds[1].revents != 0) return;  // the run is over
    const ssize_t n = ::read(l.in_fd, buf.data(), buf.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    FeedFrameReader(r, std::string_view(buf.data(), static_cast<size_t>(n)));
    Frame f;
    FrameTake t;
    // One read can bring several frames, so they are taken until none is complete.
    while ((t = TakeFrame(r, f, false)) == FrameTake::kFrame) {
      if (!Deliver(l, std::move(f))) {
        t = FrameTake::kBad;
        break;
      }
    }
    if (t == FrameTake::kBad) break;
  }
  MarkClosed(l);
}

// Sends a question and waits for its answer, which must be of kind want.
bool Ask(ServeLink& l, FrameKind kind, std::string_view payload, FrameKind want, Frame& answer) {
  // Held from the question to its answer, because the single reply slot does not say which
  // question a reply belongs to. A second thread waits here for its turn.
  std::lock_guard<std::mutex> ask(l.ask_mutex);
  if (!Send(l, kind, payload)) return false;
  std::unique_lock<std::mutex> lock(l.state_mutex);
  l.changed.wait(lock, [&] { return l.reply.has_value() || l.closed; });
  // The reply is tested rather than closed, so an answer that arrived just before the connection
  // ended is still used.
  if (!l.reply) return false;
  answer = std::move(*l.reply);
  l.reply.reset();
  if (answer.kind == want) return true;
  // MarkClosed locks state_mutex itself, and locking it twice in one thread would hang.
  lock.unlock();
  MarkClosed(l);
  return false;
}

constexpr std::string_view kGone = "the connection to the computer that started this run is gone";

// The near side's streams, as stdio streams for the run.
struct StreamCookie {
  ServeLink* link;
  FrameKind kind;
};

// Sends a large write in pieces: 2.5 MiB goes as frames of 1, 1 and 0.5 MiB. The full size is
// returned even if Send fails, so stdio sees no error.
ssize_t CookieWrite(void* cookie, const char* buf, size_t size) {
  auto* c = static_cast<StreamCookie*>(cookie);
  // Once the connection is gone nobody reads; the run goes on to its end.
  for (size_t at = 0; at < size; at += kOutputChunk)
    Send(*c->link, c->kind, std::string_view(buf + at, std::min(kOutputChunk, size - at)));
  return static_cast<ssize_t>(size);
}

// Asks for at most kOutputChunk bytes, even if stdio has room for more. Returning 0 is end of file
// to stdio, so a lost connection reads like an input that has ended.
ssize_t CookieRead(void* cookie, char* buf, size_t size) {
  auto* c = static_cast<StreamCookie*>(cookie);
  std::string want;
  PutNumber(want, static_cast<uint32_t>(std::min(size, kOutputChunk)));
  Frame answer;
  if (!Ask(*c->link, FrameKind::kInputWanted, want, FrameKind::kInput, answer)) return 0;
  // More bytes than asked for would run past the end of buf, so such an answer ends the connection
  // instead.
  if (answer.payload.size() > size) {
    MarkClosed(*c->link);
    return 0;
  }
  std::memcpy(buf, answer.payload.data(), answer.payload.size());
  return static_cast<ssize_t>(answer.payload.size());
}

// The stream keeps the address of c, so c must live until the stream is closed.
std::FILE* OpenStream(StreamCookie& c, const char* mode) {
  cookie_io_functions_t io{};
  io.read = CookieRead;
  io.write = CookieWrite;
  std::FILE* f = ::fopencookie(&c, mode, io);
  // Each line goes over as it is made.
  if (f != nullptr) std::setvbuf(f, nullptr, _IOLBF, BUFSIZ);
  return f;
}

// The connection's own descriptors; the standard streams are given what
// cannot mix with it: nothing to read, and the error output to write.
bool TakeStandardStreams(ServeLink& l) {
  // Numbers from 3 up leave the standard ones free to be replaced below, and close-on-exec keeps a
  // started program from holding the connection open. Both copies must be made before the dup2
  // calls, which drop the originals.
  l.in_fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  l.out_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (l.in_fd < 0 || l.out_fd < 0 || ::pipe2(l.wake, O_CLOEXEC) != 0) return false;
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::close(null);
  }
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  return true;
}

struct ServeCall {
  std::string protocol;
  std::string folder;
  std::vector<std::string> words;
};

// Takes "--serve PROTOCOL [-C FOLDER] -- WORDS". For example, "rptctl --serve 3 -C /srv -- verify
// a.dta" gives protocol "3", folder "/srv" and the words "verify" and "a.dta". At least one word
// must follow "--".
bool ParseServeCall(int argc, const char* const* argv, ServeCall& call) {
  int i = 2;
  if (i >= argc) return false;
  call.protocol = argv[i++];
  if (i + 1 < argc && std::string_view(argv[i]) == "-C") {
    call.folder = argv[i + 1];
    i += 2;
  }
  if (i >= argc || std::string_view(argv[i]) != "--") return false;
  for (++i; i < argc; ++i) call.words.emplace_back(argv[i]);
  return !call.words.empty();
}

// Needs l.setup filled. The fields are read in the order they were sent: flags, version, host. A
// malformed payload clears the version, so that the comparison in ServeCtl refuses the run.
void Setup(Ctl& ctl, ServeLink& l, std::string& version) {
  PayloadCursor c{l.setup->payload};
  const uint8_t flags = TakeByte(c);
  version = TakeText(c, kMaxFrameName);
  l.host = TakeText(c, kMaxFrameName);
  if (!CursorDone(c)) version.clear();
  ctl.io.input_is_terminal = (flags & kSetupInputTerminal) != 0;
  ctl.io.error_is_terminal = (flags & kSetupErrorTerminal) != 0;
  ctl.io.output_closed = (flags & kSetupOutputClosed) != 0;
}

// Ends the link: the exit status as the last frame, the output closed so
// that the near side sees the end, the reader stopped.
void Finish(ServeLink& l, int status) {
  std::string payload;
  PutByte(payload, static_cast<uint8_t>(status));
  // Sent before closed is set below, since Send refuses once it is.
  Send(l, FrameKind::kExit, payload);
  {
    std::lock_guard<std::mutex> lock(l.write_mutex);
    ::close(l.out_fd);
    l.out_fd = -1;
    l.closed = true;
  }
  const char stop = 0;
  if (::write(l.wake[1], &stop, 1) < 0) {
    // The reader ends with the connection all the same.
  }
  // The reader polls in_fd and the wake pipe, so it must have ended before they are closed; their
  // numbers could otherwise be reused under it.
  if (l.reader.joinable()) l.reader.join();
  for (int fd : {l.in_fd, l.wake[0], l.wake[1]}) ::close(fd);
}

// A question about a file, answered with a flag and a text.
bool AskAboutFile(ServeLink& l, FrameKind kind, std::string_view payload, FrameKind want,
                  std::string& text, PayloadCursor& rest, Frame& answer) {
  // On success text is the content or message that came with the answer, on failure the reason.
  // rest is left behind that text, for an answer that carries more, as ServeWriteOutput's does.
  if (!Ask(l, kind, payload, want, answer)) {
    text = std::string(kGone);
    return false;
  }
  rest = PayloadCursor{answer.payload};
  const bool yes = TakeByte(rest) != 0;
  text = TakeText(rest, kMaxFramePayload);
  if (rest.bad) {
    MarkClosed(l);
    text = std::string(kGone);
    return false;
  }
  return yes;
}


// Appends each trace of the run to its file at the near side, as the line
// appended it here; one that could not be kept there is warned of.
void SendTraces(Ctl& ctl, ServeLink& l) {
  for (const auto& [name, fd] : l.traces) {
    std::string why;
    for (off_t at = 0;;) {
      std::string chunk(kOutputChunk, '\0');
      // Reading by offset leaves the file's own position alone. An empty trace ends at once, with
      // nothing asked and no warning.
      const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), at);
      if (n <= 0) break;
      chunk.resize(static_cast<size_t>(n));
      at += n;
      std::string payload;
      PutByte(payload, 1);  // appended
      PutText(payload, name);
      PutText(payload, chunk);
      PayloadCursor rest;
      Frame answer;
      if (!AskAboutFile(l, FrameKind::kOutputSave, payload, FrameKind::kOutputSaved, why, rest,
                        answer))
        break;
      // A successful answer sets the text too, and text left in why would be reported as a
      // failure.
      why.clear();
    }
    ::close(fd);
    if (!why.empty()) CtlWarn(ctl, "--trace " + name + ": " + why + "; this run's trace is lost");
  }
  l.traces.clear();
}

}  // namespace

// A kind that is not in the table is sent as kRecordLineOnly.
uint8_t RecordKindByte(HistoryKind kind) {
  for (const KindByte& k : kRecordKinds) {
    if (k.kind == kind) return k.byte;
  }
  return kRecordLineOnly;
}

// Leaves kind untouched when the byte is not in the table.
bool RecordKindOf(uint8_t byte, HistoryKind& kind) {
  for (const KindByte& k : kRecordKinds) {
    if (k.byte != byte) continue;
    kind = k.kind;
    return true;
  }
  return false;
}

// Begins with a space so that it can be added to a sentence; a run that is not served adds
// nothing.
std::string ServedWhere(const Ctl& ctl) {
  return ctl.io.link != nullptr ? " on " + ctl.io.link->host : std::string();
}

bool IsServeCall(int argc, const char* const* argv) {
  return argc >= 2 && std::string_view(argv[1]) == "--serve";
}

int ServeCtl(Ctl& ctl, int argc, const char* const* argv, CtlRunner run) {
  ServeCall call;
  if (!ParseServeCall(argc, argv, call) || ::isatty(STDIN_FILENO) == 1)
    return CtlFail(ctl, kExitUsage,
                   "--serve is how rptctl --remote starts rptctl on the computer beside the "
                   "repeater; it is not for a terminal or a script (see rptctl --help)");
  // The connection ending is heard by the reader; a dead connection must
  // not end the run mid-transfer, however it shows.
  std::signal(SIGPIPE, SIG_IGN);
  // With SIGPIPE ignored, a write to a dead connection fails with an error, which Send turns into
  // MarkClosed.
  std::signal(SIGHUP, SIG_IGN);
  ServeLink link;
  link.words = call.words;
  link.interrupted = ctl.io.interrupted != nullptr ? ctl.io.interrupted : &link.own_interrupted;
  if (!TakeStandardStreams(link))
    return CtlFail(ctl, kExitUsage, std::string("--serve: ") + std::strerror(errno));
  std::string hello;
  PutNumber(hello, kRemoteProtocol);
  PutText(hello, RPT_VERSION);
  const std::string magic(kRemoteMagic);
  // The magic goes out as plain bytes ahead of the first frame. Writing it without write_mutex is
  // possible because the reader thread has not started yet.
  WriteAll(link.out_fd, {reinterpret_cast<const uint8_t*>(magic.data()), magic.size()});
  Send(link, FrameKind::kHello, hello);
  link.reader = std::thread(ReadFrames, std::ref(link));
  {
    std::unique_lock<std::mutex> lock(link.state_mutex);
    link.changed.wait(lock, [&] { return link.setup.has_value() || link.closed; });
  }
  std::string near_version;
  if (link.setup) Setup(ctl, link, near_version);
  // The near side refuses another version, and says so with both.
  if (!link.setup || near_version != RPT_VERSION ||
      call.protocol != std::to_string(kRemoteProtocol)) {
    // Reached without a setup, or with another version or protocol. The protocol is compared as
    // text, so "03" does not match 3.
    Finish(link, kExitLine);
    return kExitLine;
  }

  StreamCookie out_cookie{&link, FrameKind::kOutput};
  StreamCookie err_cookie{&link, FrameKind::kError};
  StreamCookie in_cookie{&link, FrameKind::kInput};
  std::FILE* out = OpenStream(out_cookie, "w");
  std::FILE* err = OpenStream(err_cookie, "w");
  std::FILE* in = OpenStream(in_cookie, "r");
  const CtlIo kept = ctl.io;
  // The three streams are replaced together or not at all, so a run never has some of its streams
  // here and others at the near side.
  if (out != nullptr && err != nullptr && in != nullptr) {
    ctl.io.out = out;
    ctl.io.err = err;
    ctl.io.in = in;
  }
  ctl.io.interrupted = link.interrupted;
  ctl.io.link = &link;

  // Rebuilds an ordinary command line, such as "rptctl -C /srv verify a.dta", for the runner to
  // parse as if typed here. The pointers refer to strings in call, which outlives the run.
  std::vector<const char*> inner = {argv[0]};
  if (!call.folder.empty()) {
    inner.push_back("-C");
    inner.push_back(call.folder.c_str());
  }
  for (const std::string& w : call.words) inner.push_back(w.c_str());
  int status = run(ctl, static_cast<int>(inner.size()), inner.data());
  status = FinishCtl(ctl, status);
  // Must come before the streams are closed, as its warnings go to the error stream. Closing them
  // then flushes what is still buffered, which has to go over before Finish sends the exit frame.
  SendTraces(ctl, link);
  for (std::FILE* f : {out, err, in}) {
    if (f != nullptr) std::fclose(f);
  }
  ctl.io.out = kept.out;
  ctl.io.err = kept.err;
  ctl.io.in = kept.in;
  ctl.io.link = nullptr;
  Finish(link, status);
  return status;
}

bool ServeNamesFile(const ServeLink& link, std::string_view name) {
  return NamedOnCommandLine(link.words, name);
}


// The answer's one text goes to out if the file was found and to why if not; the other is left as
// it was.
bool ServeReadFile(ServeLink& link, std::string_view name, std::string& out, std::string& why) {
  std::string payload;
  PutText(payload, name);
  PayloadCursor rest;
  Frame answer;
  std::string text;
  const bool found =
      AskAboutFile(link, FrameKind::kFileWanted, payload, FrameKind::kFile, text, rest, answer);
  (found ? out : why) = std::move(text);
  return found;
}

// why is set from the answer even when the result is true, so go by the result and not by whether
// why is empty.
bool ServeOutputWritable(ServeLink& link, std::string_view name, std::string& why) {
  std::string payload;
  PutText(payload, name);
  PayloadCursor rest;
  Frame answer;
  return AskAboutFile(link, FrameKind::kOutputCheck, payload, FrameKind::kOutputChecked, why, rest,
                      answer);
}

bool ServeWriteOutput(ServeLink& link, std::string_view name, std::span<const uint8_t> data,
                      std::string& why) {
  std::string payload;
  PutByte(payload, 0);  // written whole, not appended
  PutText(payload, name);
  PutText(payload, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  PayloadCursor rest;
  Frame answer;
  const bool written = AskAboutFile(link, FrameKind::kOutputSave, payload, FrameKind::kOutputSaved,
                                    why, rest, answer);
  // The answer carries a second text, a warning, kept under the file's name for
  // ServeListingWarning to find later.
  std::string warning = TakeText(rest, kMaxFrameName);
  if (written && !rest.bad) {
    std::lock_guard<std::mutex> lock(link.state_mutex);
    link.listing_warnings.emplace_back(std::string(name), std::move(warning));
  }
  return written;
}

// A trace named on the command line is collected in memory and sent by SendTraces after the run.
// With descriptor 7 the path returned is "/proc/self/fd/7", valid until SendTraces closes it. A
// name that is not on the command line, or a failed memfd_create, gives the name itself, so that
// trace is a file on this computer.
std::string ServeTraceFile(ServeLink& link, const std::string& name) {
  if (name.empty() || !ServeNamesFile(link, name)) return name;
  std::lock_guard<std::mutex> lock(link.state_mutex);
  int fd = -1;
  for (const auto& [traced, file] : link.traces) {
    // The same name gets the same memory file again, so a trace opened twice stays one trace.
    if (traced == name) fd = file;
  }
  if (fd < 0) {
    fd = ::memfd_create("rptctl-trace", MFD_CLOEXEC);
    if (fd < 0) return name;
    link.traces.emplace_back(name, fd);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

// An empty result means either that the write brought no warning or that no write under this name
// succeeded.
std::string ServeListingWarning(ServeLink& link, std::string_view name) {
  std::lock_guard<std::mutex> lock(link.state_mutex);
  for (const auto& [written, warning] : link.listing_warnings) {
    if (written == name) return warning;
  }
  return {};
}

// Payload order is kind byte, path, index line, archive bytes. Without a kind the byte is
// kRecordLineOnly, and without bytes the last text is empty. No answer is awaited and a failed
// Send is not reported.
void ServeRecord(ServeLink& link, std::optional<HistoryKind> kind, const std::string& far_path,
                 const HistoryEntry& entry, const ArchiveBytes* bytes) {
  std::string payload;
  PutByte(payload, kind ? RecordKindByte(*kind) : kRecordLineOnly);
  PutText(payload, far_path);
  PutText(payload, HistoryIndexLine(entry));
  PutText(payload, bytes != nullptr ? std::string_view(reinterpret_cast<const char*>(bytes->data()),
                                                       bytes->size())
                                    : std::string_view());
  Send(link, FrameKind::kRecord, payload);
}

// Like ServeRecord, this sends without waiting for an answer.
void ServePutBack(ServeLink& link, const std::string& far_path) {
  std::string payload;
  PutText(payload, far_path);
  Send(link, FrameKind::kPutBack, payload);
}
