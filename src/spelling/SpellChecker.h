#pragma once
// Spelling for the rich-text editor: Hunspell with the en_US dictionary, plus the words the
// user added, which are kept one a line (UTF-8) in a word list of the user's own
// (custom-words.txt in the program's data folder of the user's home). One checker serves every
// editor of the program, so a word added in one window is accepted in all of them.
#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <memory>

class Hunspell;
class QTextDocument;

namespace ferrow {

class SpellChecker : public QObject {
    Q_OBJECT
public:
    static SpellChecker& instance();
    ~SpellChecker() override;

    // False when no dictionary could be found (then every word passes).
    bool isAvailable() const { return bool(hunspell_); }
    bool isCorrect(const QString& word);
    QStringList suggestions(const QString& word, int max = 8);
    // Accepts the word from now on and appends it to the user's word list.
    void addToDictionary(const QString& word);

    // Whether a word of the text is one to check at all: words with digits or underscores
    // (part numbers, the templates' [PLACEHOLDERS]) and words in capitals are not.
    static bool isCheckable(const QString& word);
    // Where the words of the text are: letters with inner apostrophes.
    static const QRegularExpression& wordPattern();

    // The user's word list file. Tests point it elsewhere (before the first use, or then call
    // reloadCustomWords()).
    static QString customWordListPath();
    static void setCustomWordListPath(const QString& path);
    void reloadCustomWords();

signals:
    void dictionaryChanged();

private:
    SpellChecker();
    void load();
    std::string encode(const QString& word) const;
    QString decode(const std::string& word) const;

    std::unique_ptr<Hunspell> hunspell_;
    bool latin1_ = false;
    QHash<QString, bool> known_;   // words checked already
    QStringList customWords_;
};

// Underlines the misspelt words of a document in red as the user types.
class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit SpellHighlighter(QTextDocument* document);

    // The misspelt word at a position of the document (its start and length), or false.
    static bool misspeltWordAt(QTextDocument* document, int position, int* start, int* length);

protected:
    void highlightBlock(const QString& text) override;
};

} // namespace ferrow
