// What every part of the parameter editor works on: the shell it draws with,
// the codeplug image it edits and the editor's own state.
#ifndef PROG_EDITOR_CONTEXT_H_
#define PROG_EDITOR_CONTEXT_H_

#include "codeplug/codeplug_image.h"
#include "prog/editor_state.h"
#include "shell/shell.h"

struct Editor {
  Shell& sh;
  CodeplugImage& im;
  EditorState& ed;
};

#endif  // PROG_EDITOR_CONTEXT_H_
