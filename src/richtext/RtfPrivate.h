#pragma once
// What the RTF reader and writer share: code page 1252, the default of RTF text.
#include <QChar>

namespace ferrow::rtf::detail {

// The character of a code page 1252 byte (bytes 0x80-0x9F hold the typographic characters;
// the rest equal Latin-1).
QChar fromCp1252(unsigned char byte);
// The code page 1252 byte of a character, or 0 when the code page has none.
unsigned char toCp1252(QChar c);

} // namespace ferrow::rtf::detail
