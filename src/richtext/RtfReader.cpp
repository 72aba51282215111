// Reading RTF. The text is scanned once, left to right; groups save and restore the character
// and paragraph state as RTF asks. What is read is collected as paragraphs of runs first and
// put into the document at the end, so table rows, trailing paragraph marks and pictures can be
// settled before Qt sees them.
//
// Every limit below exists so that hostile input costs no more than its own length: numbers
// saturate, control words are cut at 32 letters, groups deeper than kMaxDepth share their
// parent's state, binary data and pictures are bounded by what is left of the input.
#include "richtext/Rtf.h"

#include "richtext/RtfPrivate.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QImageReader>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextOption>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace ferrow::rtf {

namespace {

// At most this many nested states are kept; deeper groups only bump overflow_ and use the state of
// the deepest kept group.
constexpr int kMaxDepth = 256;
// Longer control words still consume all their letters; only the name compared is cut, so it
// matches nothing known.
constexpr int kMaxWordLength = 32;
// Parameters saturate here while digits are read: a value of at most 2,000,000,000 times 10 fits
// qint64, and the bound also fits int, so clampInt never sees an out-of-range value.
constexpr qint64 kMaxParam = 2000000000;
// Tab stops beyond this many per paragraph are dropped.
constexpr int kMaxTabs = 64;
constexpr size_t kMaxFonts = 500;           // each family costs a font lookup when laid out
constexpr int kMaxTwips = 31680;            // 22 inches: more than any page
constexpr double kMaxPicturePixels = 20000; // shown size of one picture, either way

// Where the characters and words of the current group go: document text, one of the two tables,
// picture hex, or nowhere.
enum class Dest { Text, FontTable, ColorTable, Picture, Skip };

// The character format carried by a group; compared as a whole to decide whether text can join the
// previous run.
struct CharState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int font = -1;        // -1: the document's default font (\deff)
    // 24 half-points is 12 pt, the size used when no \fs is given.
    int halfPoints = 24;
    int fg = 0;           // colour table indexes; 0 is "automatic"
    int bg = 0;
    int vertical = 0;     // 0 normal, 1 superscript, 2 subscript
    bool operator==(const CharState&) const = default;
};

// The paragraph format carried by a group; it is copied into the paragraph each time text is
// added, so the state in force at the paragraph's last text wins.
struct ParState {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0, right = 0, first = 0, before = 0, after = 0; // twips
    QList<QTextOption::Tab> tabs;
    // Set by \tqr, \tqc or \tqdec and consumed by the next \tx, which resets it to a left tab.
    QTextOption::TabType nextTab = QTextOption::LeftTab;
    bool inTable = false;
    bool pageBreakBefore = false;
};

// One entry per open group on the reader's stack; opening a group copies the top entry, closing it
// pops it, which is how RTF's format scoping is kept.
struct State {
    CharState ch;
    ParState par;
    Dest dest = Dest::Text;
    int uc = 1;           // fallback characters after \uN
};

// A stretch of text in one format, or a picture when picture is non-empty (then text stays empty).
struct Run {
    QString text;
    CharState ch;
    QByteArray picture;   // encoded picture of a picture run
    // Goal sizes stay 0 when the file gives none, and fill then uses the picture's own pixel size.
    double goalWidth = 0, goalHeight = 0, scaleX = 100, scaleY = 100; // twips, percent
};

struct Paragraph {
    ParState par;
    // Kept so an empty paragraph gets the height of its own font rather than the default.
    CharState mark;       // the format of the paragraph mark (an empty line's height)
    bool pageBreak = false;
    // True while the last thing added to the paragraph is a cell's tab; row() then removes that
    // tab.
    bool cellTabPending = false;
    std::vector<Run> runs;
};

struct Font {
    QString name;
    int charset = 0;
};

// Other records a recognised but unsupported picture kind so finishPicture drops it; None means no
// kind word has been seen.
enum class PictureKind { None, Png, Jpeg, Other };

// Control words that open a destination whose content is not document text. Anything opened
// by \* that we do not know lands here too.
const QSet<QString>& skippedDestinations()
{
    // Built once on first use and shared by every reader.
    static const QSet<QString> names = {
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "footnote", "annotation", "fldinst", "pn", "pntxta", "pntxtb",
        "listtable", "listoverridetable", "revtbl", "rsidtbl", "filetbl", "template", "xe", "tc",
        "txe", "rxe", "atnid", "atnauthor", "atndate", "atnref", "atnicn", "objdata", "objclass",
        "objname", "objalias", "objsect", "objitem", "objtopic", "bkmkstart", "bkmkend",
        "nonshppict", "shpinst", "shprslt", "shptxt", "do", "pgdsctbl", "datafield", "docvar",
        "private", "comment", "author", "operator", "title", "subject", "keywords", "doccomm",
        "company", "manager", "category", "hlinkbase", "buptim", "creatim", "printim", "revtim",
        "userprops", "xmlnstbl", "generator", "ftnsep", "ftnsepc", "ftncn", "aftnsep",
        "aftnsepc", "aftncn", "falt", "panose", "fname", "themedata", "colorschememapping",
        "latentstyles", "datastore", "blipuid", "picprop", "mmathPr", "wgrffmtfilter",
        "listpicture", "pgptbl", "protusertbl", "fchars", "lchars", "passwordhash", "ud",
        "upr", "formfield", "ffname", "ffdeftext", "ffformat", "ffhelptext", "ffstattext",
        "ffentrymcr", "ffexitmcr", "ffl"};
    return names;
}

// The code page of a font's \fcharset (0 for the document's own code page).
int charsetCodePage(int charset)
{
    // Charsets not listed, including 0 and the symbol charset 2 handled in decode, give 0 so the
    // document's own code page applies.
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    default: return 0;
    }
}

const char* codePageName(int codePage)
{
    // Names handed to QStringDecoder; 0 or an unknown code page gives nullptr, and decode then
    // falls back to code page 1252.
    switch (codePage) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 10000: return "macintosh";
    case 65001: return "UTF-8";
    default:
        // Code pages 1250-1258 index the array directly: 1251 gives names[1].
        if (codePage >= 1250 && codePage <= 1258) {
            static const char* const names[] = {"windows-1250", "windows-1251", "windows-1252",
                                                "windows-1253", "windows-1254", "windows-1255",
                                                "windows-1256", "windows-1257", "windows-1258"};
            return names[codePage - 1250];
        }
        return nullptr;
    }
}

// In these code pages a byte of 0x80 or more may be followed by a byte below 0x80 that belongs to
// the same character.
bool isMultiByte(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 65001;
}

inline bool isLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }
// Returns -1 for anything that is not a hex digit, which callers use to ignore blanks in picture
// data and drop malformed \' escapes.
inline int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
// Characters that can be taken into text in one stretch: no markup, no line ends, no 8-bit
// code page bytes.
inline bool isPlainText(char16_t c) { return c >= 0x20 && c < 0x80 && c != '\\' && c != '{' && c != '}'; }

// Characters Qt gives a meaning of its own inside a document (objects, frames, paragraph ends)
// and control characters are not text.
inline bool isText(char16_t u)
{
    return (u >= 0x20 || u == '\t') && u != 0x7F && u != 0xFFFC && u != 0xFDD0 && u != 0xFDD1 && u != 0x2029;
}

// Clamps in 64 bits before narrowing, so a saturated parameter never overflows int.
int clampInt(qint64 v, int lo, int hi) { return int(std::clamp<qint64>(v, lo, hi)); }

// Parses the RTF once into paragraphs_, then reports its extent and fills a document; read() calls
// parse, extent and fill in that order and fills only when the extent is allowed.
class Reader {
public:
    // The source is held by reference and must outlive the reader; the first paragraph exists from
    // the start so text always has a paragraph to go into.
    explicit Reader(const QString& source) : src_(source) { paragraphs_.emplace_back(); }

    void parse();
    // What the document would ask of Qt's layout once filled.
    Extent extent() const;
    void fill(QTextDocument* document);

private:
    // Never empty: closeGroup never pops the bottom entry.
    State& state() { return stack_.back(); }

    void openGroup();
    void closeGroup();
    void control();
    void word(const QString& name, bool hasParam, qint64 param);
    void textWord(const QString& name, bool hasParam, qint64 param);
    void pictureWord(const QString& name, qint64 param);
    void character(char16_t c);
    void byte(unsigned char b);
    void flushBytes();
    void appendText(const QString& text);
    void endParagraph();
    void cell();
    void row();
    void unicode(qint64 value);
    void skipBinary(qint64 length);
    void commitFont();
    void commitColor();
    void finishPicture();
    QString decode(const QByteArray& bytes);

    QTextCharFormat charFormat(const CharState& ch) const;
    static QTextBlockFormat blockFormat(const Paragraph& p);

    const QString& src_;
    int pos_ = 0;
    // Set when the document's outermost group closes or a bound is passed; parse stops at the next
    // character.
    bool finished_ = false;
    // The bottom entry is the state outside any group; "{\rtf" pushes the document's own state
    // above it.
    std::vector<State> stack_{State{}};
    int overflow_ = 0;            // groups opened beyond kMaxDepth and not yet closed
    bool starPending_ = false;    // a \* waits for its destination word
    int unicodeSkip_ = 0;         // fallback characters still to drop after \uN
    QByteArray bytes_;            // code page bytes not yet decoded

    // Changed by \ansicpg, \ansi, \mac, \pc and \pca; used for bytes whose font has no code page
    // of its own.
    int codePage_ = 1252;
    // The font number from \deff, used when a run's font is -1.
    int defaultFont_ = 0;
    // Twips from \deftab; 0 leaves Qt's own default tab distance.
    int defaultTab_ = 0;
    std::map<int, Font> fonts_;
    // The font-table entry being read and its name so far, committed at ';', the next \f or the
    // closing brace.
    int fontIndex_ = 0;
    QString fontName_;
    std::vector<QColor> colors_;
    // Components of the colour-table entry being read; colorSet_ tells an entry with no components
    // (automatic) from black.
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
    // One decoder per code page, created on first use and reused for every later flush.
    std::map<int, std::unique_ptr<QStringDecoder>> decoders_;

    PictureKind pictureKind_ = PictureKind::None;
    QByteArray picture_;
    // The high half of a picture byte whose low half has not been read yet, or -1.
    int nibble_ = -1;
    Run pictureRun_;

    std::vector<Paragraph> paragraphs_;
    // Reading stops once the document is sure to be refused, so a hostile file costs no more
    // than a document at the bounds.
    qint64 characters_ = 0;
    bool tooManyParagraphs_ = false;
    bool tooManyCharacters_ = false;
};

// Dispatches each character by kind until the source ends or finished_ is set. The fast path is
// taken only in document text with no fallback characters to drop and no undecoded bytes pending,
// because those must be handled one character at a time and in order.
void Reader::parse()
{
    const int n = src_.size();
    while (pos_ < n && !finished_) {
        const char16_t c = src_[pos_].unicode();
        if (c == '{') {
            ++pos_;
            openGroup();
        } else if (c == '}') {
            ++pos_;
            closeGroup();
        } else if (c == '\\') {
            ++pos_;
            control();
        } else if (c == '\r' || c == '\n') {
            // Line ends in the RTF source are not text; a paragraph ends only at \par or an
            // escaped line end.
            ++pos_;
        } else if (isPlainText(c) && state().dest == Dest::Text && unicodeSkip_ == 0 && bytes_.isEmpty()) {
            // The common case: a stretch of ordinary text taken in one piece.
            const int start = pos_;
            while (pos_ < n && isPlainText(src_[pos_].unicode()))
                ++pos_;
            appendText(src_.mid(start, pos_ - start));
        } else {
            ++pos_;
            character(c);
        }
    }
    // Bytes still pending at the end (a truncated file) are decoded rather than lost.
    flushBytes();
    // A word processor ends its last paragraph with \par as well; that mark opens no paragraph.
    if (paragraphs_.size() > 1 && paragraphs_.back().runs.empty() && !paragraphs_.back().pageBreak)
        paragraphs_.pop_back();
}

void Reader::openGroup()
{
    // Pending bytes are decoded first because decode uses the current font's charset, which the
    // new group may change.
    flushBytes();
    unicodeSkip_ = 0;
    // The stack holds the bottom entry too, so up to kMaxDepth + 1 entries are kept before groups
    // start counting as overflow.
    if (int(stack_.size()) > kMaxDepth)
        ++overflow_;
    else
        stack_.push_back(stack_.back());
}

void Reader::closeGroup()
{
    flushBytes();
    unicodeSkip_ = 0;
    starPending_ = false;
    // An overflow group never pushed a state, so closing it must not pop one.
    if (overflow_ > 0) {
        --overflow_;
        return;
    }
    if (stack_.size() <= 1)
        return; // a stray closing brace before the document's group
    const Dest leaving = stack_.back().dest;
    stack_.pop_back();
    // Nested groups inside a picture still have the picture destination; only leaving the
    // outermost one ends the picture.
    if (leaving == Dest::Picture && state().dest != Dest::Picture)
        finishPicture();
    // A font entry written as its own group without a closing ';' is committed when the group
    // closes; after a ';' the name is empty and this does nothing.
    if (leaving == Dest::FontTable)
        commitFont();
    if (stack_.size() == 1)
        finished_ = true; // the document's group is closed: the document ends here
}

// Called just after a backslash with pos_ on the next character. A backslash at the very end of
// the source does nothing.
void Reader::control()
{
    const int n = src_.size();
    if (pos_ >= n)
        return;
    const char16_t c = src_[pos_].unicode();
    if (isLetter(c)) {
        const int start = pos_;
        while (pos_ < n && isLetter(src_[pos_].unicode()))
            ++pos_;
        // All letters are consumed, but the name keeps only the first 32, so an overlong word
        // matches nothing.
        const QString name = src_.mid(start, std::min(pos_ - start, kMaxWordLength));
        bool negative = false;
        // A minus counts only when a digit follows; "\li-" leaves the minus as text.
        if (pos_ + 1 < n && src_[pos_] == '-' && isDigit(src_[pos_ + 1].unicode())) {
            negative = true;
            ++pos_;
        }
        bool hasParam = false;
        qint64 param = 0;
        while (pos_ < n && isDigit(src_[pos_].unicode())) {
            hasParam = true;
            // Example: "\fs99999999999" saturates at 2,000,000,000 and is then clamped by the word
            // itself, \fs to 3276.
            param = std::min(param * 10 + (src_[pos_].unicode() - '0'), kMaxParam);
            ++pos_;
        }
        if (negative)
            param = -param;
        // One space after a control word delimits it and is not text.
        if (pos_ < n && src_[pos_] == ' ')
            ++pos_;
        word(name, hasParam, param);
        return;
    }
    // A \' escape without two hex digits is dropped, and whatever follows the quote is read as
    // ordinary characters.
    if (c == '\'') {
        ++pos_;
        const int hi = pos_ < n ? hexValue(src_[pos_].unicode()) : -1;
        const int lo = pos_ + 1 < n ? hexValue(src_[pos_ + 1].unicode()) : -1;
        if (hi >= 0 && lo >= 0) {
            pos_ += 2;
            byte(static_cast<unsigned char>(hi * 16 + lo));
        }
        return;
    }
    ++pos_;
    // A control symbol ends any pending bytes and any fallback characters, as a control word does.
    flushBytes();
    unicodeSkip_ = 0;
    if (c == '*') {
        starPending_ = true;
        return;
    }
    // Only the word straight after \* is affected by it; any other control symbol cancels it.
    starPending_ = false;
    if (state().dest != Dest::Text)
        return;
    switch (c) {
    case '\\':
    case '{':
    case '}':
        appendText(QString(QChar(c)));
        break;
    case '~': appendText(QString(QChar(0x00A0))); break;
    case '-': appendText(QString(QChar(0x00AD))); break;
    case '_': appendText(QString(QChar(0x2011))); break;
    case '\t': appendText(QStringLiteral("\t")); break;
    // A backslash followed by a line end in the source ends the paragraph.
    case '\r':
    case '\n': endParagraph(); break;
    default: break;
    }
}

// Routes a control word by the current destination after settling pending bytes and fallback
// characters.
void Reader::word(const QString& name, bool hasParam, qint64 param)
{
    flushBytes();
    unicodeSkip_ = 0;
    const bool star = starPending_;
    starPending_ = false;
    // \bin is handled before anything else, even in skipped groups, so its binary data is stepped
    // over and never read as RTF.
    if (name == QLatin1String("bin")) {
        skipBinary(param);
        return;
    }
    State& s = state();
    if (s.dest == Dest::Skip)
        return;
    // \*\shppict in text is read so its picture shows; any other starred word, known or not, makes
    // the whole group skipped.
    if (star && !(name == QLatin1String("shppict") && s.dest == Dest::Text)) {
        s.dest = Dest::Skip;
        return;
    }
    // Checked in every destination, so a skipped destination inside a picture or table still hides
    // its content.
    if (skippedDestinations().contains(name)) {
        s.dest = Dest::Skip;
        return;
    }
    switch (s.dest) {
    case Dest::FontTable:
        // \f commits the previous entry before the index changes, so "\f0 Arial\f1 Times" still
        // yields two fonts.
        if (name == QLatin1String("f")) {
            commitFont();
            fontIndex_ = clampInt(param, 0, kMaxParam);
        } else if (name == QLatin1String("fcharset")) {
            // New fonts stop at kMaxFonts; fonts already seen may still be changed.
            if (fonts_.size() < kMaxFonts || fonts_.count(fontIndex_))
                fonts_[fontIndex_].charset = clampInt(param, 0, 255);
        }
        return;
    case Dest::ColorTable:
        if (name == QLatin1String("red"))
            red_ = clampInt(param, 0, 255), colorSet_ = true;
        else if (name == QLatin1String("green"))
            green_ = clampInt(param, 0, 255), colorSet_ = true;
        else if (name == QLatin1String("blue"))
            blue_ = clampInt(param, 0, 255), colorSet_ = true;
        return;
    case Dest::Picture:
        pictureWord(name, param);
        return;
    case Dest::Text:
        textWord(name, hasParam, param);
        return;
    case Dest::Skip:
        return;
    }
}

// Records the picture kind, goal size (clamped to 0-316,800 twips) and scale (1-10,000 percent);
// every other word inside a picture is ignored.
void Reader::pictureWord(const QString& name, qint64 param)
{
    if (name == QLatin1String("pngblip"))
        pictureKind_ = PictureKind::Png;
    else if (name == QLatin1String("jpegblip"))
        pictureKind_ = PictureKind::Jpeg;
    else if (name == QLatin1String("wmetafile") || name == QLatin1String("emfblip") ||
             name == QLatin1String("macpict") || name == QLatin1String("pmmetafile") ||
             name == QLatin1String("dibitmap") || name == QLatin1String("wbitmap"))
        pictureKind_ = PictureKind::Other;
    else if (name == QLatin1String("picwgoal"))
        pictureRun_.goalWidth = clampInt(param, 0, kMaxTwips * 10);
    else if (name == QLatin1String("pichgoal"))
        pictureRun_.goalHeight = clampInt(param, 0, kMaxTwips * 10);
    else if (name == QLatin1String("picscalex"))
        pictureRun_.scaleX = clampInt(param, 1, 10000);
    else if (name == QLatin1String("picscaley"))
        pictureRun_.scaleY = clampInt(param, 1, 10000);
}

// Applies a control word of document text to the top state or the paragraphs; unknown words are
// ignored.
void Reader::textWord(const QString& name, bool hasParam, qint64 param)
{
    enum Word {
        FontTable, ColorTable, Pict, CodePage, Ansi, Mac, Pc, Pca, Deff, Deftab, Uc, U, Plain, Bold,
        Italic, Underline, UnderlineNone, Strike, Font, FontSize, Fg, Bg, Super, Sub, NoSuperSub,
        Hidden, Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa, Tqr, Tqc, Tqdec, Tx, InTable, PageBb,
        Par, Line, Tab, Page, Cell, Row, Char,
    };
    struct Entry {
        Word word;
        char16_t ch = 0;
    };
    // Built once on first use; each entry names the action and, for Char, the character to insert.
    static const QHash<QString, Entry> words = [] {
        QHash<QString, Entry> w;
        w.insert("fonttbl", {FontTable});
        w.insert("colortbl", {ColorTable});
        w.insert("pict", {Pict});
        w.insert("ansicpg", {CodePage});
        w.insert("ansi", {Ansi});
        w.insert("mac", {Mac});
        w.insert("pc", {Pc});
        w.insert("pca", {Pca});
        w.insert("deff", {Deff});
        w.insert("deftab", {Deftab});
        w.insert("uc", {Uc});
        w.insert("u", {U});
        w.insert("plain", {Plain});
        w.insert("b", {Bold});
        w.insert("i", {Italic});
        for (const char* ul : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash",
                               "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash",
                               "ululdbwave", "ulw", "ulwave"})
            w.insert(ul, {Underline});
        w.insert("ulnone", {UnderlineNone});
        w.insert("strike", {Strike});
        w.insert("striked", {Strike});
        w.insert("f", {Font});
        w.insert("fs", {FontSize});
        w.insert("cf", {Fg});
        w.insert("cb", {Bg});
        w.insert("chcbpat", {Bg});
        w.insert("highlight", {Bg});
        w.insert("super", {Super});
        w.insert("sub", {Sub});
        w.insert("nosupersub", {NoSuperSub});
        w.insert("v", {Hidden});
        w.insert("pard", {Pard});
        w.insert("ql", {Ql});
        w.insert("qc", {Qc});
        w.insert("qr", {Qr});
        w.insert("qj", {Qj});
        w.insert("qd", {Qj});
        w.insert("li", {Li});
        w.insert("lin", {Li});
        w.insert("ri", {Ri});
        w.insert("rin", {Ri});
        w.insert("fi", {Fi});
        w.insert("sb", {Sb});
        w.insert("sa", {Sa});
        w.insert("tqr", {Tqr});
        w.insert("tqc", {Tqc});
        w.insert("tqdec", {Tqdec});
        w.insert("tx", {Tx});
        w.insert("tb", {Tx});
        w.insert("intbl", {InTable});
        w.insert("pagebb", {PageBb});
        w.insert("par", {Par});
        w.insert("sect", {Par});
        w.insert("line", {Line});
        w.insert("tab", {Tab});
        w.insert("page", {Page});
        w.insert("cell", {Cell});
        w.insert("nestcell", {Cell});
        w.insert("row", {Row});
        w.insert("nestrow", {Row});
        w.insert("emdash", {Char, 0x2014});
        w.insert("endash", {Char, 0x2013});
        w.insert("bullet", {Char, 0x2022});
        w.insert("lquote", {Char, 0x2018});
        w.insert("rquote", {Char, 0x2019});
        w.insert("ldblquote", {Char, 0x201C});
        w.insert("rdblquote", {Char, 0x201D});
        w.insert("emspace", {Char, 0x2003});
        w.insert("enspace", {Char, 0x2002});
        w.insert("qmspace", {Char, 0x2005});
        w.insert("zwj", {Char, 0x200D});
        w.insert("zwnj", {Char, 0x200C});
        return w;
    }();

    const auto found = words.constFind(name);
    if (found == words.constEnd())
        return;
    State& s = state();
    // "\b" and "\b1" turn bold on, "\b0" turns it off; the same holds for every switch that uses
    // on.
    const bool on = !hasParam || param != 0;
    // Indents, spacing and tab stops all use this clamp to plus or minus 22 inches.
    const int twips = clampInt(param, -kMaxTwips, kMaxTwips);
    switch (found->word) {
    case FontTable:
        s.dest = Dest::FontTable;
        // Reset so a font entry begins clean; a second \fonttbl adds to or replaces entries in
        // fonts_ by number.
        fontIndex_ = 0;
        fontName_.clear();
        break;
    case ColorTable:
        s.dest = Dest::ColorTable;
        // A second colour table replaces the first rather than adding to it.
        colors_.clear();
        red_ = green_ = blue_ = 0;
        colorSet_ = false;
        break;
    case Pict:
        s.dest = Dest::Picture;
        pictureKind_ = PictureKind::None;
        picture_.clear();
        nibble_ = -1;
        // The picture starts from a fresh run that takes the character format in force, and its
        // hex data from an empty buffer.
        pictureRun_ = Run{};
        pictureRun_.ch = s.ch;
        break;
    case CodePage: codePage_ = clampInt(param, 0, 65535); break;
    case Ansi: codePage_ = 1252; break;
    case Mac: codePage_ = 10000; break;
    case Pc: codePage_ = 437; break;
    case Pca: codePage_ = 850; break;
    case Deff: defaultFont_ = clampInt(param, 0, kMaxParam); break;
    case Deftab: defaultTab_ = clampInt(param, 0, kMaxTwips); break;
    case Uc: s.uc = clampInt(param, 0, 16); break;
    case U: unicode(param); break;
    case Plain: s.ch = CharState{}; break;
    case Bold: s.ch.bold = on; break;
    case Italic: s.ch.italic = on; break;
    case Underline: s.ch.underline = on; break;
    case UnderlineNone: s.ch.underline = false; break;
    case Strike: s.ch.strike = on; break;
    case Font: s.ch.font = clampInt(param, 0, kMaxParam); break;
    // \fs without a number restores 12 pt; otherwise 2 to 3276 half-points, that is 1 to 1638 pt.
    case FontSize: s.ch.halfPoints = hasParam ? clampInt(param, 2, 3276) : 24; break;
    case Fg: s.ch.fg = clampInt(param, 0, kMaxParam); break;
    case Bg: s.ch.bg = clampInt(param, 0, kMaxParam); break;
    case Super: s.ch.vertical = 1; break;
    case Sub: s.ch.vertical = 2; break;
    case NoSuperSub: s.ch.vertical = 0; break;
    case Hidden: s.ch.hidden = on; break;
    case Pard: s.par = ParState{}; break;
    case Ql: s.par.align = Qt::AlignLeft; break;
    case Qc: s.par.align = Qt::AlignHCenter; break;
    case Qr: s.par.align = Qt::AlignRight; break;
    case Qj: s.par.align = Qt::AlignJustify; break;
    case Li: s.par.left = twips; break;
    case Ri: s.par.right = twips; break;
    case Fi: s.par.first = twips; break;
    case Sb: s.par.before = std::max(0, twips); break;
    case Sa: s.par.after = std::max(0, twips); break;
    case Tqr: s.par.nextTab = QTextOption::RightTab; break;
    case Tqc: s.par.nextTab = QTextOption::CenterTab; break;
    case Tqdec: s.par.nextTab = QTextOption::DelimiterTab; break;
    case Tx:
        // Example: \tx1440 sets a stop at 1440 / 15 = 96 pixels. Past kMaxTabs or at a negative
        // position no stop is added, but the pending tab kind is still reset.
        if (s.par.tabs.size() < kMaxTabs && twips >= 0)
            s.par.tabs.append(QTextOption::Tab(twips / kTwipsPerPixel, s.par.nextTab,
                                               s.par.nextTab == QTextOption::DelimiterTab ? QChar('.') : QChar()));
        s.par.nextTab = QTextOption::LeftTab;
        break;
    case InTable: s.par.inTable = true; break;
    case PageBb: s.par.pageBreakBefore = on; break;
    case Par: endParagraph(); break;
    case Line: appendText(QString(QChar::LineSeparator)); break;
    case Tab: appendText(QStringLiteral("\t")); break;
    // The break belongs to the paragraph after the mark, so it is set on the new last paragraph;
    // blockFormat puts the page break before it.
    case Page:
        endParagraph();
        paragraphs_.back().pageBreak = true;
        break;
    case Cell: cell(); break;
    case Row: row(); break;
    case Char: appendText(QString(QChar(found->ch))); break;
    }
}

// Handles a single character outside the fast path according to the destination.
void Reader::character(char16_t c)
{
    State& s = state();
    switch (s.dest) {
    case Dest::Skip:
        return;
    case Dest::Picture: {
        // Blanks and anything else that is not hex are skipped without disturbing a pending half
        // byte, so hex may be broken over lines.
        const int v = hexValue(c);
        if (v < 0)
            return;
        if (nibble_ < 0) {
            nibble_ = v;
        } else {
            picture_.append(char(nibble_ * 16 + v));
            nibble_ = -1;
        }
        return;
    }
    case Dest::FontTable:
        if (c == ';')
            commitFont();
        else if (c >= 0x20)
            fontName_ += c < 0x100 ? detail::fromCp1252(static_cast<unsigned char>(c)) : QChar(c);
        return;
    case Dest::ColorTable:
        if (c == ';')
            commitColor();
        return;
    case Dest::Text:
        break;
    }
    if (unicodeSkip_ > 0) {
        --unicodeSkip_;
        return;
    }
    // A file's 8-bit characters are bytes of the code page in force.
    if (c >= 0x80 && c <= 0xFF) {
        bytes_.append(char(c));
        return;
    }
    // In a double-byte code page any code unit below 0x80 that follows pending bytes joins them as
    // a trail byte.
    if (c < 0x80 && !bytes_.isEmpty() && isMultiByte(codePage_)) {
        bytes_.append(char(c)); // the second byte of a double-byte character
        return;
    }
    flushBytes();
    if (c == '\t')
        appendText(QStringLiteral("\t"));
    else if (c >= 0x20)
        appendText(QString(QChar(c)));
}

void Reader::byte(unsigned char b)
{
    State& s = state();
    if (s.dest == Dest::FontTable) {
        // Font names take \' bytes as code page 1252 whatever the font's charset.
        fontName_ += detail::fromCp1252(b);
        return;
    }
    if (s.dest != Dest::Text)
        return;
    if (unicodeSkip_ > 0) {
        --unicodeSkip_;
        return;
    }
    bytes_.append(char(b));
}

// Consecutive bytes are decoded together, so a multi-byte character split across several \'
// escapes comes out whole.
void Reader::flushBytes()
{
    if (bytes_.isEmpty())
        return;
    const QByteArray bytes = bytes_;
    bytes_.clear();
    appendText(decode(bytes));
}

// Bytes are decoded in the code page of the current font's charset, falling back to the document's
// code page. Example: with \ansicpg1251 and a font of charset 0, the windows-1251 decoder is used;
// code page 1252 always takes the table-based path.
QString Reader::decode(const QByteArray& bytes)
{
    const CharState& ch = state().ch;
    const auto font = fonts_.find(ch.font >= 0 ? ch.font : defaultFont_);
    const int charset = font != fonts_.end() ? font->second.charset : 0;
    QString text;
    // Charset 2 is the symbol charset: byte 0xB7 becomes a bullet and every other byte the
    // character of the same number.
    if (charset == 2) {
        // Symbol fonts: bullets come as their code; the rest shows as Latin-1.
        for (char b : bytes) {
            const auto u = static_cast<unsigned char>(b);
            text += u == 0xB7 ? QChar(0x2022) : QChar(u);
        }
        return text;
    }
    const int codePage = charsetCodePage(charset) ? charsetCodePage(charset) : codePage_;
    if (codePage != 1252 && codePageName(codePage)) {
        auto& decoder = decoders_[codePage];
        if (!decoder)
            decoder = std::make_unique<QStringDecoder>(codePageName(codePage), QStringConverter::Flag::Stateless);
        if (decoder->isValid()) {
            text = decoder->decode(bytes);
            // Stateless decoding with a reset means an incomplete sequence at the end of one flush
            // does not carry into the next.
            decoder->resetState();
            return text;
        }
    }
    // Reached when the code page is 1252, unnamed, or the decoder cannot be made.
    for (char b : bytes)
        text += detail::fromCp1252(static_cast<unsigned char>(b));
    return text;
}

// Adds text to the last paragraph's last run; hidden text, text outside the document's text and
// text that cleans down to nothing leave everything unchanged, cellTabPending included.
void Reader::appendText(const QString& text)
{
    State& s = state();
    if (s.dest != Dest::Text || s.ch.hidden || text.isEmpty())
        return;
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (isText(u))
            clean += c;
    }
    if (clean.isEmpty())
        return;
    // Characters are counted after cleaning, and passing the bound stops the parse at once.
    characters_ += clean.size();
    if (characters_ > detail::kMaxCharacters)
        tooManyCharacters_ = finished_ = true;
    Paragraph& p = paragraphs_.back();
    // Taking the paragraph format at each addition lets a later \pard or \qc in the same paragraph
    // still apply to it.
    p.par = s.par;
    p.cellTabPending = false;
    // A new run starts when the format differs or the last run is a picture. Example: "{\b a}b"
    // gives a bold run "a" and a plain run "b".
    if (p.runs.empty() || !p.runs.back().picture.isEmpty() || !(p.runs.back().ch == s.ch)) {
        Run run;
        run.ch = s.ch;
        p.runs.push_back(std::move(run));
    }
    p.runs.back().text += clean;
}

void Reader::endParagraph()
{
    const State& s = state();
    if (s.dest != Dest::Text)
        return;
    Paragraph& p = paragraphs_.back();
    // The paragraph keeps the format in force at its mark, even without text.
    p.par = s.par;
    p.mark = s.ch;
    p.cellTabPending = false;
    paragraphs_.emplace_back();
    // One more than the bound: a closing \par opens no paragraph.
    if (qint64(paragraphs_.size()) > detail::kMaxParagraphs + 1)
        tooManyParagraphs_ = finished_ = true;
}

// Table cells become text separated by tabs, a row one paragraph.
void Reader::cell()
{
    // appendText clears cellTabPending, so the flag is set only after the tab has been added.
    if (state().dest != Dest::Text)
        return;
    appendText(QStringLiteral("\t"));
    paragraphs_.back().cellTabPending = true;
}

void Reader::row()
{
    if (state().dest != Dest::Text)
        return;
    Paragraph& p = paragraphs_.back();
    // Example: "a\cell b\cell\row" becomes the paragraph "a\tb": the tab of the last cell is
    // removed, and a run left empty by that is dropped.
    if (p.cellTabPending && !p.runs.empty() && p.runs.back().text.endsWith('\t')) {
        p.runs.back().text.chop(1);
        if (p.runs.back().text.isEmpty() && p.runs.back().picture.isEmpty())
            p.runs.pop_back();
    }
    endParagraph();
}

void Reader::unicode(qint64 value)
{
    if (value < 0)
        value += 65536;
    if (value >= 0 && value <= 0xFFFF)
        appendText(QString(QChar(char16_t(value))));
    unicodeSkip_ = state().uc;
}

void Reader::skipBinary(qint64 length)
{
    // The length is clamped to what is left, so a huge or negative \bin cannot move pos_ past the
    // end or backwards.
    const qint64 n = std::clamp<qint64>(length, 0, src_.size() - pos_);
    if (state().dest == Dest::Picture) {
        for (qint64 i = 0; i < n; ++i)
            picture_.append(char(src_[pos_ + int(i)].unicode() & 0xFF));
    }
    pos_ += int(n);
}

void Reader::commitFont()
{
    // Blanks around a name are dropped; "Arial;" with a leading space still gives "Arial". An
    // empty name changes nothing.
    QString name = fontName_.trimmed();
    fontName_.clear();
    if (name.isEmpty() || (fonts_.size() >= kMaxFonts && !fonts_.count(fontIndex_)))
        return;
    fonts_[fontIndex_].name = name;
}

void Reader::commitColor()
{
    // An entry with no components becomes an invalid colour, which charFormat treats as automatic.
    colors_.push_back(colorSet_ ? QColor(red_, green_, blue_) : QColor());
    red_ = green_ = blue_ = 0;
    colorSet_ = false;
}

void Reader::finishPicture()
{
    // Only PNG and JPEG with data become picture runs; other kinds and empty pictures are
    // discarded, and the buffers are cleared either way.
    if ((pictureKind_ == PictureKind::Png || pictureKind_ == PictureKind::Jpeg) && !picture_.isEmpty()) {
        Run run = pictureRun_;
        run.picture = picture_;
        Paragraph& p = paragraphs_.back();
        p.par = state().par;
        p.cellTabPending = false;
        // A picture is always a run of its own; appendText opens a new run after it.
        p.runs.push_back(std::move(run));
    }
    picture_.clear();
    pictureKind_ = PictureKind::None;
}

QTextCharFormat Reader::charFormat(const CharState& ch) const
{
    QTextCharFormat f;
    // The run's own font, else the \deff font; a font missing from the table or without a name
    // leaves Qt's default family.
    const auto font = fonts_.find(ch.font >= 0 ? ch.font : defaultFont_);
    if (font != fonts_.end() && !font->second.name.isEmpty())
        f.setFontFamilies({font->second.name});
    // Half-points to points: \fs21 gives 10.5 pt.
    f.setFontPointSize(ch.halfPoints / 2.0);
    if (ch.bold)
        f.setFontWeight(QFont::Bold);
    if (ch.italic)
        f.setFontItalic(true);
    if (ch.underline)
        f.setFontUnderline(true);
    if (ch.strike)
        f.setFontStrikeOut(true);
    if (ch.vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (ch.vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // Index 0, an index past the table and an entry without components all leave the colour
    // automatic.
    if (ch.fg > 0 && ch.fg < int(colors_.size()) && colors_[ch.fg].isValid())
        f.setForeground(colors_[ch.fg]);
    if (ch.bg > 0 && ch.bg < int(colors_.size()) && colors_[ch.bg].isValid())
        f.setBackground(colors_[ch.bg]);
    return f;
}

// Twips become pixels by dividing by 15: \li720 gives 48 pixels. Zero values are not set, so Qt's
// defaults stay.
QTextBlockFormat Reader::blockFormat(const Paragraph& p)
{
    QTextBlockFormat f;
    f.setAlignment(p.par.align);
    if (p.par.left)
        f.setLeftMargin(p.par.left / kTwipsPerPixel);
    if (p.par.right)
        f.setRightMargin(p.par.right / kTwipsPerPixel);
    if (p.par.first)
        f.setTextIndent(p.par.first / kTwipsPerPixel);
    if (p.par.before)
        f.setTopMargin(p.par.before / kTwipsPerPixel);
    if (p.par.after)
        f.setBottomMargin(p.par.after / kTwipsPerPixel);
    if (!p.par.tabs.isEmpty())
        f.setTabPositions(p.par.tabs);
    if (p.par.pageBreakBefore || p.pageBreak)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
}

// Measures the collected paragraphs the way Qt will lay them out; each picture counts as one
// character and one run.
Extent Reader::extent() const
{
    Extent e;
    e.paragraphs = qint64(paragraphs_.size());
    for (const Paragraph& p : paragraphs_) {
        qint64 length = 0, tabs = 0;
        for (const Run& run : p.runs) {
            if (!run.picture.isEmpty()) {
                // The picture's size from its header: it is decoded only when it is shown.
                QBuffer buffer;
                buffer.setData(run.picture);
                buffer.open(QIODevice::ReadOnly);
                // Only the header is read here; decoding happens in fill through addImage, after
                // the extent has passed.
                const QSize size = QImageReader(&buffer).size();
                if (size.isValid())
                    e.picturePixels += qint64(size.width()) * size.height();
                ++length;
                continue;
            }
            length += run.text.size();
            tabs += run.text.count(QLatin1Char('\t'));
        }
        e.characters += length;
        e.runs += qint64(p.runs.size());
        e.longestParagraph = std::max(e.longestParagraph, length);
        e.mostRunsInAParagraph = std::max(e.mostRunsInAParagraph, qint64(p.runs.size()));
        e.tabs += tabs;
        e.mostTabsInAParagraph = std::max(e.mostTabsInAParagraph, tabs);
    }
    // The parse stopped at a bound, so the counts are raised above it to make sure tooLargeToShow
    // names that bound.
    if (tooManyParagraphs_)
        e.paragraphs = std::max(e.paragraphs, detail::kMaxParagraphs + 1);
    if (tooManyCharacters_)
        e.characters = std::max(e.characters, detail::kMaxCharacters + 1);
    return e;
}

// Replaces the document's content with the collected paragraphs.
void Reader::fill(QTextDocument* document)
{
    document->clear();
    if (defaultTab_ > 0) {
        QTextOption option = document->defaultTextOption();
        option.setTabStopDistance(defaultTab_ / kTwipsPerPixel);
        document->setDefaultTextOption(option);
    }
    QTextCursor cursor(document);
    // One edit for the whole document: Qt then lays it out (and a highlighter checks it) once,
    // instead of again for every piece inserted, which made a long paragraph cost the square of
    // its length.
    cursor.beginEditBlock();
    bool first = true;
    for (const Paragraph& p : paragraphs_) {
        const QTextBlockFormat bf = blockFormat(p);
        const QTextCharFormat mark = charFormat(p.mark);
        // clear() leaves one empty block, which the first paragraph takes over; each later
        // paragraph opens a new block.
        if (first) {
            cursor.setBlockFormat(bf);
            cursor.setBlockCharFormat(mark);
            first = false;
        } else {
            cursor.insertBlock(bf, mark);
        }
        for (const Run& run : p.runs) {
            if (run.picture.isEmpty()) {
                cursor.insertText(run.text, charFormat(run.ch));
                continue;
            }
            const QString name = addImage(document, run.picture);
            // addImage refuses pictures that do not decode or are too large, and such pictures are
            // left out.
            if (name.isEmpty())
                continue;
            const QImage image = document->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
            // Example: \picwgoal2880 with \picscalex50 gives 2880 / 15 = 192 pixels, then 96
            // pixels; without a goal the picture's own pixel size is scaled. Each side is capped
            // at 20,000 pixels.
            double width = run.goalWidth > 0 ? run.goalWidth / kTwipsPerPixel : image.width();
            double height = run.goalHeight > 0 ? run.goalHeight / kTwipsPerPixel : image.height();
            width = std::min(width * run.scaleX / 100.0, kMaxPicturePixels);
            height = std::min(height * run.scaleY / 100.0, kMaxPicturePixels);
            QTextImageFormat imageFormat;
            imageFormat.setName(name);
            imageFormat.setWidth(width);
            imageFormat.setHeight(height);
            cursor.insertImage(imageFormat);
        }
    }
    cursor.endEditBlock();
}

} // namespace

// Undo is off while the content is replaced, so loading is not an undoable step, and the document
// is left unmodified. The extent is checked before anything is put into the document; a refusal
// empties it and restores undo.
bool read(const QString& rtf, QTextDocument* document, QString* whyNot)
{
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    auto refuse = [&](const QString& why) {
        document->clear();
        document->setUndoRedoEnabled(undo);
        document->setModified(false);
        if (whyNot)
            *whyNot = why;
        return false;
    };
    // Text not starting with "{\rtf" is taken as plain text and measured the way plainTextExtent
    // counts lines.
    if (!isRtf(rtf)) {
        if (const QString why = tooLargeToShow(plainTextExtent(rtf)); !why.isEmpty())
            return refuse(why);
        // Plain text: its lines are paragraphs, whichever line ends it uses.
        QString text;
        text.reserve(rtf.size());
        // CR LF, a lone CR, LF and U+2029 each become one line end; control characters and other
        // code units that isText rejects are dropped.
        for (qsizetype i = 0; i < rtf.size(); ++i) {
            const char16_t u = rtf[i].unicode();
            if (u == '\r' && i + 1 < rtf.size() && rtf[i + 1] == '\n')
                continue;
            if (u == '\r' || u == '\n' || u == 0x2029)
                text += QLatin1Char('\n');
            else if (isText(u))
                text += QChar(u);
        }
        document->setPlainText(text);
    } else {
        // Parse, measure, then fill: the document is only built when the extent is allowed.
        Reader reader(rtf);
        reader.parse();
        if (const QString why = tooLargeToShow(reader.extent()); !why.isEmpty())
            return refuse(why);
        reader.fill(document);
    }
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    // On success whyNot is cleared, so a caller reusing the string never sees an earlier reason.
    if (whyNot)
        whyNot->clear();
    return true;
}

bool read(const QByteArray& rtf, QTextDocument* document, QString* whyNot)
{
    // RTF is 7-bit text; an 8-bit byte in it is a character of the document's code page, which
    // the reader decodes. Latin-1 keeps every byte as the character of the same number.
    return read(QString::fromLatin1(rtf), document, whyNot);
}

} // namespace ferrow::rtf
