// Code page 437 as Unicode: the glyph that the PC's character generator shows
// for each of the 256 byte values, control codes included (byte 1 is a face,
// byte 16 a right-pointing triangle, byte 205 a double horizontal line).
#ifndef CONSOLE_CP437_H_
#define CONSOLE_CP437_H_

#include <cstdint>

char32_t Cp437ToUnicode(uint8_t ch);
// The byte whose glyph is u, or -1 when no byte of the code page shows it.
int UnicodeToCp437(char32_t u);

#endif  // CONSOLE_CP437_H_
