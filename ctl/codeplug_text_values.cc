/*
 * Reads single TOML values into the numbers and texts of an archive, and reports one that does not
 * fit with its line, its key and what is allowed. The Reader handed through the calls gathers
 * these problems and, in given_by, who gave each byte. A Read function that returns false leaves
 * its output as it was, and none of them claims bytes: that is a separate step through Give. A
 * problem stops only the value at hand, so a caller can go on and gather more.
 */
#include "ctl/codeplug_text_values.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "ctl/codeplug_text_tables.h"
#include "platform/ascii_text.h"

namespace text_reader {

namespace {

constexpr double kMaxSeconds = kTimeMaxMs / 1000.0;
// A decimal such as 0.7 has no exact binary form, so ten times it may miss a whole number by a
// hair. This lets that pass, while 0.25 gives 2.5, half a step off, and is refused.
constexpr double kStepTolerance = 1e-6;

}  // namespace

SourceAt SourceOf(const toml::source_region& s) {
  return {static_cast<int>(s.begin.line), s.path ? *s.path : std::string()};
}
SourceAt LineOf(const toml::node& n) { return SourceOf(n.source()); }
SourceAt LineOf(const toml::key& k) { return SourceOf(k.source()); }

// Adds no quotes itself: ReadChoice hands in names already quoted, CheckKeys bare keys.
std::string JoinQuoted(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += names[i];
  }
  return out;
}


// Counts from the start of the whole archive record, not of the image.
size_t ImageOffset(int block, int byte) {
  return kArchiveImageOffset + static_cast<size_t>(block * kBlockSize + byte);
}

std::string Where(std::string_view key, int mode) {
  std::string out(key);
  if (mode > 0) out += " (mode " + std::to_string(mode) + ")";
  return out;
}

void CheckKeys(Reader& r, const toml::table& t, const std::vector<std::string>& allowed,
               std::string_view table_name, int mode) {
  for (auto&& [k, v] : t) {
    (void)v;
    // The match is exact, capitals included, unlike the choices in ReadChoice.
    if (std::find(allowed.begin(), allowed.end(), k.str()) != allowed.end()) continue;
    std::string where(table_name);
    if (mode > 0) where += " " + std::to_string(mode);
    r.Problem(LineOf(k), std::string(k.str()),
              "not a key of " + where + "; allowed: " + JoinQuoted(allowed));
  }
}

std::vector<std::string> KeysOf(FieldTable table) {
  std::vector<std::string> keys;
  for (const TextField& f : TextFields()) {
    if (f.table == table) keys.push_back(f.key);
  }
  return keys;
}

// Checks the whole range before marking any of it, so a refused key leaves no byte half claimed.
// The range must lie within the record, as it is not checked here.
bool Give(Reader& r, size_t offset, size_t n, int who, const SourceAt& at,
          const std::string& where) {
  for (size_t i = offset; i < offset + n; ++i) {
    int before = r.given_by[i];
    if (before == kGivenByNobody) continue;
    // Owners from 0 up are indexes into TextFields, so 4 names the fifth field's key; the negative
    // marks name the rest.
    std::string owner = before >= 0 ? "\"" + TextFields()[static_cast<size_t>(before)].key + "\""
                        : before == kGivenByDescription ? std::string("\"description\"")
                                                        : std::string("another hidden entry");
    r.Problem(at, where, "gives a byte that " + owner + " gives already; keep one of them");
    return false;
  }
  for (size_t i = offset; i < offset + n; ++i) r.given_by[i] = who;
  return true;
}

bool ReadChoice(Reader& r, const TextField& f, const toml::node& n, const std::string& where,
                int& value) {
  // max is the highest value, not the count: a max of 3 makes four choices, 0 to 3.
  const int count = f.def->max + 1;
  std::vector<std::string> allowed;
  for (int v = 0; v < count; ++v) allowed.push_back("\"" + ChoiceText(f, v) + "\"");
  const std::string allowed_text = "allowed: " + JoinQuoted(allowed);
  const auto* s = n.as_string();
  if (s == nullptr) {
    r.Problem(LineOf(n), where, "wants a quoted choice; " + allowed_text);
    return false;
  }
  std::string wanted = Lower(Trim(s->get()));
  if (f.kind == FieldValueKind::kPttOrder) {
    // Any spacing around the commas.
    std::string compact;
    for (char c : wanted) {
      if (c != ' ' && c != '\t') compact += c;
    }
    wanted = compact;
  }
  for (int v = 0; v < count; ++v) {
    std::string text = Lower(ChoiceText(f, v));
    if (f.kind == FieldValueKind::kPttOrder)
      text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    if (text == wanted) {
      value = v;
      return true;
    }
  }
  r.Problem(LineOf(n), where, "\"" + s->get() + "\" is not a choice; " + allowed_text);
  return false;
}

bool ReadTime(Reader& r, const toml::node& n, const std::string& where, int& tenths) {
  const std::string allowed = "allowed: seconds from 0 to 25.5 in steps of 0.1";
  double seconds = 0;
  if (const auto* i = n.as_integer()) {
    seconds = static_cast<double>(i->get());
  } else if (const auto* d = n.as_floating_point()) {
    seconds = d->get();
  } else {
    r.Problem(LineOf(n), where, "wants a number of seconds; " + allowed);
    return false;
  }
  double steps = seconds * 10;
  // Written as a negation so that nan, which TOML allows and which fails both comparisons, is
  // refused too.
  if (!(seconds >= 0 && seconds <= kMaxSeconds)) {
    std::ostringstream given;
    given << seconds;
    r.Problem(LineOf(n), where, given.str() + " is out of range; " + allowed);
    return false;
  }
  if (std::fabs(steps - std::round(steps)) > kStepTolerance) {
    r.Problem(LineOf(n), where, "is not a step of 0.1 s; " + allowed);
    return false;
  }
  // Rounds, since a plain cast would turn a product just under 7 into 6.
  tenths = static_cast<int>(std::lround(steps));
  return true;
}

bool ReadInteger(Reader& r, const toml::node& n, const std::string& where, int low, int high,
                 int& value) {
  const std::string allowed =
      "allowed: a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  const auto* i = n.as_integer();
  if (i == nullptr) {
    r.Problem(LineOf(n), where, "wants a number; " + allowed);
    return false;
  }
  // Compared at the full 64 bits before the cast, or 4294967297 could wrap to 1 and pass.
  if (i->get() < low || i->get() > high) {
    r.Problem(LineOf(n), where, std::to_string(i->get()) + " is out of range; " + allowed);
    return false;
  }
  value = static_cast<int>(i->get());
  return true;
}

bool ReadText(Reader& r, const toml::node& n, const std::string& where, size_t limit,
              std::string& text) {
  const std::string allowed = "allowed: up to " + std::to_string(limit) +
                              " characters, letters, digits, blanks and ASCII punctuation";
  const auto* s = n.as_string();
  if (s == nullptr) {
    r.Problem(LineOf(n), where, "wants a quoted text; " + allowed);
    return false;
  }
  const std::string& v = s->get();
  // Characters come before length, so a text wrong in both ways makes one problem. An empty text
  // passes.
  for (char c : v) {
    if (!IsTextCharacter(static_cast<uint8_t>(c))) {
      r.Problem(LineOf(n), where, "holds a character an archive cannot keep; " + allowed);
      return false;
    }
  }
  if (v.size() > limit) {
    r.Problem(LineOf(n), where, "is " + std::to_string(v.size()) + " characters long; " + allowed);
    return false;
  }
  text = v;
  return true;
}

}  // namespace text_reader
