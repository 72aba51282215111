#pragma once
// What the RTF reader and writer share: code page 1252, the default of RTF text, and the
// bounds of a document that can be shown.
#include <QChar>
#include <QtGlobal>

namespace ferrow::rtf::detail {

// The character of a code page 1252 byte (bytes 0x80-0x9F hold the typographic characters;
// the rest equal Latin-1).
QChar fromCp1252(unsigned char byte);
// The code page 1252 byte of a character, or 0 when the code page has none.
unsigned char toCp1252(QChar c);

// What Qt lays out without keeping the window busy for more than a moment or two, far above any
// real report (a few thousand paragraphs, a few hundred changes of format and a few dozen tabs
// in a paragraph). Without bounds a million empty paragraphs took Qt over ten seconds and a
// gigabyte, and one paragraph of 100,000 changes of format half a minute: a paragraph costs the
// square of its length, changes of format and tabs.
constexpr qint64 kMaxParagraphs = 20000;
constexpr qint64 kMaxCharacters = 1000000;
constexpr qint64 kMaxParagraphLength = 10000;
constexpr qint64 kMaxRuns = 100000;
constexpr qint64 kMaxParagraphRuns = 2000;
constexpr qint64 kMaxTabCharacters = 50000;
constexpr qint64 kMaxParagraphTabs = 200;
constexpr qint64 kMaxDocumentPixels = 200LL * 1000 * 1000;

} // namespace ferrow::rtf::detail
