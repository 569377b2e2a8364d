// rptalign: its start and its menus, which lead to the adjustment screens.
// Its globals are align/aligner_record.h's.
#ifndef ALIGN_ALIGNER_H_
#define ALIGN_ALIGNER_H_

#include <cstdint>

#include "align/aligner_record.h"

// The whole program run, from the first screen to the restored cursor.
void RunAligner(Aligner& al);
// The main menu, once the installation file is read and the bus calibrated.
// F10 there leaves at once: the adjustment screens have already asked about
// anything unsaved.
void AlignMainMenu(Aligner& al);
// The second and third menu pages. Each is entered with its first choice
// already taken, and hands back on F10.
void RepeaterAlignMenu(Aligner& al, int16_t choice);
void SecureCardAlignMenu(Aligner& al, int16_t choice);

#endif  // ALIGN_ALIGNER_H_
