/*
 * Checks English spelling with Hunspell and underlines misspelt words in a document. A single
 * SpellChecker, created on first use, loads en_US from the first of three system folders that has
 * both files, then adds the user's custom words from a UTF-8 file. Words are found by wordPattern,
 * typographic apostrophes are made plain, and results are cached per word until the custom words
 * are reloaded. SpellHighlighter marks failures with a red wavy underline and redraws whenever
 * dictionaryChanged is emitted. Without a dictionary every word counts as correct.
 */
#include "spelling/SpellChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <hunspell/hunspell.hxx>

namespace ferrow {

namespace {

// An empty value means customWordListPath uses the application data folder; setCustomWordListPath
// fills it.
QString& customPathOverride()
{
    static QString path;
    return path;
}

// Typographic apostrophes are typed as often as plain ones; the dictionary knows the plain.
QString normalized(const QString& word)
{
    QString w = word;
    w.replace(QChar(0x2019), QLatin1Char('\''));
    return w;
}

} // namespace

SpellChecker& SpellChecker::instance()
{
    static SpellChecker* checker = new SpellChecker; // lives as long as the program
    return *checker;
}

SpellChecker::SpellChecker() { load(); }

SpellChecker::~SpellChecker() = default;

// The first folder with both .aff and .dic wins; if none has them, hunspell_ stays empty and the
// checker accepts everything. The encoding flag chooses how encode and decode convert words, and
// dictionaries in any other encoding are treated as UTF-8.
void SpellChecker::load()
{
    const QStringList folders = {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
                                 QStringLiteral("/usr/share/myspell")};
    for (const QString& folder : folders) {
        const QString aff = folder + QStringLiteral("/en_US.aff");
        const QString dic = folder + QStringLiteral("/en_US.dic");
        if (QFileInfo::exists(aff) && QFileInfo::exists(dic)) {
            hunspell_ = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
            const std::string encoding = hunspell_->get_dict_encoding();
            latin1_ = encoding == "ISO8859-1" || encoding == "ISO-8859-1";
            break;
        }
    }
    reloadCustomWords();
}

// Previously added words are removed from Hunspell before the file is read again, so words deleted
// from the file stop being accepted. The cache is cleared because answers may change. A missing
// file leaves no custom words but still emits the signal.
void SpellChecker::reloadCustomWords()
{
    known_.clear();
    if (!hunspell_)
        return;
    for (const QString& word : customWords_)
        hunspell_->remove(encode(word));
    customWords_.clear();
    QFile file(customWordListPath());
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // One word per line; lines are trimmed and blank lines skipped.
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const QString word = normalized(line.trimmed());
            if (word.isEmpty())
                continue;
            hunspell_->add(encode(word));
            customWords_ << word;
        }
    }
    emit dictionaryChanged();
}

std::string SpellChecker::encode(const QString& word) const
{
    // With a Latin-1 dictionary, characters outside Latin-1 become "?" before Hunspell sees them.
    return latin1_ ? word.toLatin1().toStdString() : word.toUtf8().toStdString();
}

QString SpellChecker::decode(const std::string& word) const
{
    return latin1_ ? QString::fromLatin1(word.data(), qsizetype(word.size()))
                   : QString::fromUtf8(word.data(), qsizetype(word.size()));
}

// Words that are not checkable are reported correct without touching the cache.
bool SpellChecker::isCorrect(const QString& word)
{
    if (!hunspell_ || !isCheckable(word))
        return true;
    const QString w = normalized(word);
    const auto cached = known_.constFind(w);
    if (cached != known_.constEnd())
        return *cached;
    const bool ok = hunspell_->spell(encode(w));
    known_.insert(w, ok);
    return ok;
}

QStringList SpellChecker::suggestions(const QString& word, int max)
{
    QStringList out;
    if (!hunspell_)
        return out;
    // The count is tested after each append, so a max of 0 or less still returns one suggestion.
    for (const std::string& s : hunspell_->suggest(encode(normalized(word)))) {
        out << decode(s);
        if (out.size() >= max)
            break;
    }
    return out;
}

// The word is accepted at once and appended to the file, whose folder is created if needed; if the
// file cannot be opened, the word lasts only for this session. Adding the same word twice writes
// it twice.
void SpellChecker::addToDictionary(const QString& word)
{
    const QString w = normalized(word.trimmed());
    if (w.isEmpty() || !hunspell_)
        return;
    hunspell_->add(encode(w));
    customWords_ << w;
    known_.insert(w, true);

    const QString path = customWordListPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        file.write(w.toUtf8() + '\n');
    emit dictionaryChanged();
}

// Skips empty words, words with digits or underscores, and words of more than one character that
// have no lowercase letter. Example: "IFTA" and "abc1" are skipped, while "I" and "Ifta" are
// checked. Words in scripts without letter case are skipped too.
bool SpellChecker::isCheckable(const QString& word)
{
    if (word.isEmpty())
        return false;
    bool lower = false;
    for (QChar c : word) {
        if (c.isDigit() || c == QLatin1Char('_'))
            return false;
        lower = lower || c.isLower();
    }
    // Words in capitals are names and abbreviations (LLC, DOT, IFTA) more often than typos.
    return lower || word.size() == 1;
}

const QRegularExpression& SpellChecker::wordPattern()
{
    // Runs of letters, marks, digits and underscores joined by single apostrophes: "don't" is one
    // word, while quotes around a word are left outside the match.
    static const QRegularExpression pattern(QStringLiteral("[\\p{L}\\p{M}\\p{N}_]+(?:['\\x{2019}][\\p{L}\\p{M}\\p{N}_]+)*"));
    return pattern;
}

QString SpellChecker::customWordListPath()
{
    if (!customPathOverride().isEmpty())
        return customPathOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/custom-words.txt");
}

void SpellChecker::setCustomWordListPath(const QString& path) { customPathOverride() = path; }

SpellHighlighter::SpellHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    connect(&SpellChecker::instance(), &SpellChecker::dictionaryChanged, this, &QSyntaxHighlighter::rehighlight);
}

// The underline is applied through QSyntaxHighlighter, so it changes only the display and never
// the document's own formats, which the RTF writer reads.
void SpellHighlighter::highlightBlock(const QString& text)
{
    QTextCharFormat misspelt;
    misspelt.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    misspelt.setUnderlineColor(Qt::red);
    SpellChecker& checker = SpellChecker::instance();
    auto words = SpellChecker::wordPattern().globalMatch(text);
    while (words.hasNext()) {
        const QRegularExpressionMatch m = words.next();
        if (!checker.isCorrect(m.captured()))
            setFormat(int(m.capturedStart()), int(m.capturedLength()), misspelt);
    }
}

// Finds the word that contains the position or ends right at it, so a cursor just after a word
// still finds it. Returns false when that word is spelt correctly, and writes start and length
// only when it returns true.
bool SpellHighlighter::misspeltWordAt(QTextDocument* document, int position, int* start, int* length)
{
    const QTextBlock block = document->findBlock(position);
    if (!block.isValid())
        return false;
    const int offset = position - block.position();
    auto words = SpellChecker::wordPattern().globalMatch(block.text());
    while (words.hasNext()) {
        const QRegularExpressionMatch m = words.next();
        if (offset < m.capturedStart() || offset > m.capturedEnd())
            continue;
        if (SpellChecker::instance().isCorrect(m.captured()))
            return false;
        *start = block.position() + int(m.capturedStart());
        *length = int(m.capturedLength());
        return true;
    }
    return false;
}

} // namespace ferrow
