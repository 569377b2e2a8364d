// The checks rptprog makes of an image that came from outside (a read, an
// archive file), with what they show when they find something.
#ifndef PROG_CODEPLUG_CHECKS_H_
#define PROG_CODEPLUG_CHECKS_H_

#include "codeplug/codeplug_image.h"
#include "shell/shell.h"

// Whether the stored checksum is right. When it is not, the technician sees
// "checksum fail: " and the sum it should be, at column 44 of row 4.
bool VerifyChecksum(Shell& sh, const CodeplugImage& im);
// ApplyCodeplugLimits, reporting any change with input error 6. Returns
// whether anything changed.
bool CheckCodeplugLimits(Shell& sh, CodeplugImage& im);

#endif  // PROG_CODEPLUG_CHECKS_H_
