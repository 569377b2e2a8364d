// How rptinst speaks and how it looks at the texts it is given: every
// message goes out visibly (a name or a value from the command line or a
// file is never sent as a control) and wrapped to the terminal; an error
// is "rptinst: ...", a warning "rptinst: warning: ...".
#ifndef INSTALLER_INSTALLER_TEXTS_H_
#define INSTALLER_INSTALLER_TEXTS_H_

#include <cstdio>
#include <string>
#include <string_view>

// One message on to, wrapped.
void Say(std::FILE* to, const std::string& text);
void Error(const std::string& message);
void Warn(const std::string& message);

// s with its ASCII letters in upper case.
std::string Upper(std::string_view s);

// "holds the control character ^A" for the first control character of s,
// as a refusal quotes it; empty when there is none.
std::string ControlIn(std::string_view s);

#endif  // INSTALLER_INSTALLER_TEXTS_H_
