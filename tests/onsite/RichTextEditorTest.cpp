// The rich-text editor on its own: spelling as the user types, suggestions and the user's
// word list, find and replace, the toolbar's indents and pictures.
#include "onsite/OnsiteFixture.h"
#include "support/CpuTime.h"

#include "richtext/RichTextEditor.h"
#include "richtext/Rtf.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest/QTest>

using namespace onsite_tests;
using testing_support::click;
using testing_support::child;

namespace {

// Each test gets its own editor, built on top of the shared fixture's clock, printers, file
// dialogs and spelling word list.
class RichTextEditorTest : public OnsiteTest {
protected:
    void SetUp() override
    {
        OnsiteTest::SetUp();
        // The toolbar is given as action names in order, and each "Bar" becomes a separator.
        editor = std::make_unique<ferrow::RichTextEditor>(
            "Find Cut Copy Paste Bar Undo Redo Bar IndentLeft IndentRight Bar Object Bar Page Setup");
        editor->resize(600, 400);
        editor->show();
        testing_support::settle();
    }
    void TearDown() override
    {
        // The editor goes first, so it is gone before the base class resets the clock, printers
        // and file dialogs it may use.
        editor.reset();
        OnsiteTest::TearDown();
    }

    // The words of the first paragraph that carry the red wavy underline.
    QStringList underlined()
    {
        QStringList words;
        const QTextBlock block = editor->textArea()->document()->firstBlock();
        // Only the first paragraph's layout formats are read, so underlines in later paragraphs
        // are not seen here.
        for (const QTextLayout::FormatRange& r : block.layout()->formats())
            if (r.format.underlineStyle() == QTextCharFormat::WaveUnderline && r.format.underlineColor() == Qt::red)
                words << block.text().mid(r.start, r.length);
        return words;
    }

    // The context menu over the word at that position of the document.
    QMenu* menuAt(int position)
    {
        QTextCursor c(editor->textArea()->document());
        c.setPosition(position);
        // Taking the centre of the cursor's rectangle builds the menu as if the user right-clicked
        // on that word; callers own the returned menu.
        return editor->createContextMenu(editor->textArea()->cursorRect(c).center());
    }

    std::unique_ptr<ferrow::RichTextEditor> editor;
};

TEST_F(RichTextEditorTest, MisspeltWordsAreUnderlinedAsTheUserTypes)
{
    ASSERT_TRUE(ferrow::SpellChecker::instance().isAvailable()) << "the en_US dictionary is not installed";
    // Only "recieve" should be flagged: the bracketed field, T-12, LLC and "don't" are all
    // accepted.
    QTest::keyClicks(editor->textArea(), "We recieve and receive [VEHICLE_ISSUES] T-12 LLC don't");
    testing_support::settle();
    EXPECT_EQ(underlined(), QStringList{"recieve"});
}

TEST_F(RichTextEditorTest, SuggestionsReplaceTheWordAndAddedWordsAreKept)
{
    // Set without typing, so settle() gives the spelling check its chance to run.
    editor->textArea()->setPlainText("Please recieve Ferrowtruck");
    testing_support::settle();
    // Position 9 lies inside "recieve", which takes positions 7 to 13 after "Please ".
    std::unique_ptr<QMenu> menu(menuAt(9));
    QAction* receive = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == "spellSuggestion" && a->text() == "receive")
            receive = a;
    ASSERT_NE(receive, nullptr);
    receive->trigger();
    EXPECT_EQ(editor->text(), "Please receive Ferrowtruck");

    // A correct word offers no spelling entries; an unknown one can be added.
    menu.reset(menuAt(9));
    // Position 9 is now inside the correctly spelt "receive", so the menu carries no spelling
    // entries.
    EXPECT_EQ(menu->findChild<QAction*>("spellAddToDictionary"), nullptr);
    // Position 18 lies inside "Ferrowtruck", which starts at position 15.
    menu.reset(menuAt(18));
    QAction* add = menu->findChild<QAction*>("spellAddToDictionary");
    ASSERT_NE(add, nullptr);
    add->trigger();
    testing_support::settle();
    EXPECT_TRUE(underlined().isEmpty());
    QFile list(ferrow::SpellChecker::customWordListPath());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // The word is stored in the fixture's temporary word list as a single line ending in a
    // newline.
    EXPECT_EQ(list.readAll(), "Ferrowtruck\n");
    // Read again at the next start.
    ferrow::SpellChecker::instance().reloadCustomWords();
    EXPECT_TRUE(ferrow::SpellChecker::instance().isCorrect("Ferrowtruck"));
}

TEST_F(RichTextEditorTest, FindAndReplace)
{
    editor->textArea()->setPlainText("Tag due. TAG renewed. Tagged.");
    // The program's find-and-replace: every occurrence, any case, whole words or not.
    EXPECT_EQ(editor->find("tag", "Plate", 0), 3);
    EXPECT_EQ(editor->text(), "Plate due. Plate renewed. Plateged.");
    // One undo restores all three replacements.
    editor->textArea()->undo();
    EXPECT_EQ(editor->text(), "Tag due. TAG renewed. Tagged.");
    // With both flags only "Tag" matches: "TAG" differs in case and "Tagged" is not a whole word.
    EXPECT_EQ(editor->find("Tag", "Plate", ferrow::RichTextEditor::FindWholeWord | ferrow::RichTextEditor::FindMatchCase), 1);
    EXPECT_EQ(editor->text(), "Plate due. TAG renewed. Tagged.");

    // The Find button's dialog: Find Next selects, Replace All replaces.
    click(editor.get(), "Find");
    // The Find dialog is created as a child of the editor.
    auto* dialog = editor->findChild<QDialog*>("dlgFind");
    ASSERT_NE(dialog, nullptr);
    child<QLineEdit>(dialog, "txtFind")->setText("renewed");
    click(dialog, "btnFindNext");
    EXPECT_EQ(editor->textArea()->textCursor().selectedText(), "renewed");
    child<QLineEdit>(dialog, "txtReplace")->setText("expired");
    click(dialog, "btnReplaceAll");
    EXPECT_EQ(editor->text(), "Plate due. TAG expired. Tagged.");
    EXPECT_EQ(messages.last().text, "1 replacement made.");
}

TEST_F(RichTextEditorTest, IndentsAndPicturesFromTheToolbar)
{
    editor->textArea()->setPlainText("first\nsecond\nthird");
    QTextCursor c(editor->textArea()->document());
    c.setPosition(2);
    // The selection runs from inside "first" to inside "second", which starts at 6, so it covers
    // paragraphs 0 and 1 and leaves paragraph 2 alone.
    c.setPosition(8, QTextCursor::KeepAnchor); // into the second paragraph
    editor->textArea()->setTextCursor(c);
    click(editor.get(), "IndentRight");
    click(editor.get(), "IndentRight");
    click(editor.get(), "IndentLeft");
    QTextDocument* doc = editor->textArea()->document();
    // Two indents right and one left leave a single 48 step; 720 twips, half an inch, matches 48
    // pixels at 96 per inch.
    EXPECT_EQ(doc->findBlockByNumber(0).blockFormat().leftMargin(), 48);
    EXPECT_EQ(doc->findBlockByNumber(1).blockFormat().leftMargin(), 48);
    EXPECT_EQ(doc->findBlockByNumber(2).blockFormat().leftMargin(), 0);
    EXPECT_TRUE(editor->textRTF().contains("\\li720"));

    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString picture = folder.filePath("logo.png");
    ASSERT_TRUE(image.save(picture));
    // The fake open dialog returns this path when Object is clicked.
    files->answer = picture;
    click(editor.get(), "Object");
    // U+FFFC is Qt's object replacement character, which stands for the inserted image, and the
    // RTF carries the image as PNG data.
    EXPECT_TRUE(editor->text().contains(QChar(0xFFFC)));
    EXPECT_TRUE(editor->textRTF().contains("\\pngblip"));
    files->answer = folder.filePath("custom-words.txt"); // not a picture
    // The file is created empty so it exists but cannot be read as a picture.
    QFile(files->answer).open(QIODevice::WriteOnly);
    click(editor.get(), "Object");
    EXPECT_EQ(messages.last().title, "Insert Object");
}

// Qt takes in and lays out whatever is pasted, however large: what would make the document too
// large to be shown is refused at once, and the document stays as it was.
TEST_F(RichTextEditorTest, PastingWhatIsTooLargeToShowIsRefused)
{
    struct Case {
        const char* name;
        QString text;    // null: none offered
        QString html;
        QString message; // empty: pasted
    };
    // 8,000,000 newlines would make 8,000,001 paragraphs, above 20,000; the third case offers HTML
    // only, with no plain text.
    const Case cases[] = {
        {"a few lines", "Yard\tvisited\nAll fine", QString(), QString()},
        {"8 MB of lines", QString(8000000, '\n'), QString(),
         "This is too large to be pasted: the document would hold more than 20,000 paragraphs. Nothing was pasted."},
        {"8 MB of paragraphs in HTML only", QString(), "<p></p>" + QString("<p>x</p>").repeated(1000000),
         "This is too large to be pasted: the document would hold more than 1,000,000 characters. Nothing was "
         "pasted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from "Before" with the cursor at the end, so a paste that succeeds
        // appends to it.
        editor->setText("Before");
        editor->textArea()->moveCursor(QTextCursor::End);
        messages.clear();
        auto* mime = new QMimeData;
        if (!c.text.isNull())
            mime->setText(c.text);
        if (!c.html.isNull())
            mime->setHtml(c.html);
        // The clipboard takes ownership of the mime data.
        QApplication::clipboard()->setMimeData(mime);
        testing_support::CpuTime cpu;
        click(editor.get(), "Paste");
        testing_support::settle();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
            EXPECT_EQ(editor->text(), "Before" + c.text);
            continue;
        }
        // Staying under 5 seconds of CPU time shows that the refusal came before Qt laid the
        // content out.
        EXPECT_LT(cpu.elapsedMs(), 5000) << "refused without being laid out";
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().text, c.message);
        EXPECT_EQ(messages.last().title, "Document Too Large");
        // A refused paste leaves the document as it was.
        EXPECT_EQ(editor->text(), "Before");
    }
    // The large clipboard contents are cleared so they do not stay behind for later tests.
    QApplication::clipboard()->clear();
}

} // namespace
