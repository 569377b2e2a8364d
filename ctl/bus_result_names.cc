/*
 * Translates bus result codes into a short name and, for some, a hint on what to check, by
 * searching one constant table from the top. The returned views point at string literals, so they
 * stay valid for the whole run.
 */
#include "ctl/bus_result_names.h"

#include <array>

#include "bus/bus_driver.h"

namespace {

struct ResultName {
  int16_t code;
  std::string_view name;
  std::string_view hint;
};

// The count is part of the type: an entry too many does not compile, while one too few leaves a
// zeroed entry with an empty name.
constexpr std::array<ResultName, 12> kNames = {{
    {kBusOk, "ok", ""},
    {kBusEchoMismatch, "echo mismatch",
     "another station talked at the same time, or the line is noisy"},
    {kBusReplyIncomplete, "reply incomplete", "the reply broke off; check the cable"},
    {kBusReplyCheck, "bad check", "replies arrived with a wrong check byte; check the cable"},
    {kBusReplyCode, "wrong reply code", "the station that answered is not a repeater"},
    {kBusNoReply, "no reply",
     "the line echoes but the repeater does not answer; is it switched on?"},
    {kBusBadCommand, "bad command", ""},
    {kBusBusyLocked, "busy line locked",
     "something holds the busy line; unplug and plug in the interface box"},
    {kBusNoEcho, "no echo",
     "nothing answers on the line: is the interface box connected and the repeater on?"},
    {kBusBusyAfterWrite, "busy after write", "the repeater kept the busy line after a write"},
    {kBusDataChecksum, "block count beyond the image", "the codeplug's mode count is above 131"},
    {kBusProgramBug, "program bug", ""},
}};

}  // namespace

std::string_view BusResultName(int16_t code) {
  // The first match wins, so a second entry for the same code would not be found.
  for (const ResultName& n : kNames) {
    if (n.code == code) return n.name;
  }
  return "unknown result";
}

std::string_view BusResultHint(int16_t code) {
  for (const ResultName& n : kNames) {
    if (n.code == code) return n.hint;
  }
  // An unlisted code gives the same empty hint as a listed one without advice; only the name tells
  // them apart.
  return {};
}
