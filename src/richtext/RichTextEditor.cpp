/*
 * Implements the rich-text editor: a QTextEdit subclass that checks pastes and drops, a toolbar
 * built from a word list, a find-and-replace dialog, picture insertion, RTF load and save,
 * printing and the spelling context menu. The text lives in the area's QTextDocument, which the
 * spelling highlighter, the find dialog, rtf::read and rtf::write all work on directly. The find
 * dialog reaches the document through textArea() and find(), and pageSetup() edits pageLayout_,
 * which the next print() lays the pages out with.
 */
#include "richtext/RichTextEditor.h"

#include "controls/MessageBox.h"
#include "richtext/Rtf.h"
#include "controls/PrintJob.h"
#include "controls/Services.h"
#include "spelling/SpellChecker.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace ferrow {

namespace {

// Indent Left and Indent Right move a paragraph by half an inch.
constexpr double kIndentStep = 48;
// A picture wider than the text of a letter page (6.5 in) is shown at that width.
constexpr double kMaxPictureWidth = 624;

// Maps the editor's option bits to Qt's find flags; other bits are ignored, so 0 means a
// case-insensitive search that also matches inside words, and 6 (FindWholeWord | FindMatchCase)
// sets both flags.
QTextDocument::FindFlags findFlags(int options)
{
    QTextDocument::FindFlags flags;
    if (options & RichTextEditor::FindWholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (options & RichTextEditor::FindMatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    return flags;
}

// Inserts a picture at the cursor, no wider than the page's text.
bool insertPicture(QTextCursor& cursor, const QByteArray& encoded)
{
    QTextDocument* doc = cursor.document();
    const QString name = rtf::addImage(doc, encoded);
    // An empty name means rtf::addImage did not add the bytes to the document, so nothing is
    // inserted and the caller is told false.
    if (name.isEmpty())
        return false;
    // The image is read back under the name it was registered with, to size the picture from its
    // pixel dimensions.
    const QImage image = doc->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
    QTextImageFormat format;
    format.setName(name);
    double width = image.width(), height = image.height();
    // Scaled keeping its shape: a 1248 x 800 picture is shown at 624 x 400, while a 600 x 400 one
    // keeps its size.
    if (width > kMaxPictureWidth) {
        height = height * kMaxPictureWidth / width;
        width = kMaxPictureWidth;
    }
    format.setWidth(width);
    format.setHeight(height);
    cursor.insertImage(format);
    return true;
}

// With autoDefault off, Enter in either line edit presses only the button made default (Find
// Next), not whichever button last had the focus.
QPushButton* dialogButton(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Find and replace within the editor's document. It stays open beside the text.
class FindDialog : public QDialog {
public:
    // Child of the editor, so Close only hides it and showFind shows the same dialog again with
    // the last text and options; labels sit in column 0, fields in column 1, and the buttons fill
    // column 2 across all four rows.
    explicit FindDialog(RichTextEditor* editor) : QDialog(editor), editor_(editor)
    {
        setObjectName("dlgFind");
        setWindowTitle("Find");
        auto* grid = new QGridLayout(this);
        txtFind = new QLineEdit(this);
        txtFind->setObjectName("txtFind");
        txtReplace = new QLineEdit(this);
        txtReplace->setObjectName("txtReplace");
        chkWholeWord = new QCheckBox("Whole word only", this);
        chkWholeWord->setObjectName("chkWholeWord");
        chkMatchCase = new QCheckBox("Match case", this);
        chkMatchCase->setObjectName("chkMatchCase");
        grid->addWidget(new QLabel("Find what:", this), 0, 0);
        grid->addWidget(txtFind, 0, 1);
        grid->addWidget(new QLabel("Replace with:", this), 1, 0);
        grid->addWidget(txtReplace, 1, 1);
        grid->addWidget(chkWholeWord, 2, 1);
        grid->addWidget(chkMatchCase, 3, 1);
        auto* buttons = new QVBoxLayout;
        auto* btnFindNext = dialogButton(this, "btnFindNext", "Find Next");
        btnFindNext->setDefault(true);
        auto* btnReplace = dialogButton(this, "btnReplace", "Replace");
        auto* btnReplaceAll = dialogButton(this, "btnReplaceAll", "Replace All");
        auto* btnClose = dialogButton(this, "btnClose", "Close");
        for (QPushButton* b : {btnFindNext, btnReplace, btnReplaceAll, btnClose})
            buttons->addWidget(b);
        buttons->addStretch();
        grid->addLayout(buttons, 0, 2, 4, 1);
        connect(btnFindNext, &QPushButton::clicked, this, [this] { findNext(); });
        connect(btnReplace, &QPushButton::clicked, this, [this] { replace(); });
        // Replace All goes through the editor's find(), which works from the top of the document
        // whatever the cursor, and reports how many were replaced.
        connect(btnReplaceAll, &QPushButton::clicked, this, [this] {
            if (txtFind->text().isEmpty())
                return;
            const int n = editor_->find(txtFind->text(), txtReplace->text(), options());
            msgBox(n == 1 ? QStringLiteral("1 replacement made.") : QStringLiteral("%1 replacements made.").arg(n),
                   vbOKOnly, "Find", vbInformation);
        });
        connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    }

    // QTextDocument::find begins after the cursor's selection, so pressing Find Next again moves
    // on from the match just selected.
    void findNext()
    {
        if (txtFind->text().isEmpty())
            return;
        QTextEdit* area = editor_->textArea();
        QTextDocument* doc = area->document();
        QTextCursor found = doc->find(txtFind->text(), area->textCursor(), findFlags(options()));
        if (found.isNull()) // go on from the top
            found = doc->find(txtFind->text(), QTextCursor(doc), findFlags(options()));
        if (found.isNull()) {
            msgBox(QStringLiteral("The text was not found."), vbOKOnly, "Find", vbInformation);
            return;
        }
        // Selecting the match is what lets replace() recognise it as the text looked for.
        area->setTextCursor(found);
    }

    // Replaces the selection when it is the text looked for, then finds the next one.
    void replace()
    {
        QTextEdit* area = editor_->textArea();
        QTextCursor c = area->textCursor();
        const Qt::CaseSensitivity cs = chkMatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // Only the case setting is used in this comparison, so a selection typed as "Cat" is
        // replaced for "cat" unless Match case is checked.
        if (c.hasSelection() && c.selectedText().compare(txtFind->text(), cs) == 0) {
            c.insertText(txtReplace->text());
            // The cursor now sits after the replacement, so the following findNext searches on
            // from there rather than finding the new text.
            area->setTextCursor(c);
        }
        findNext();
    }

    // Public so that showFind can prefill, focus and select the search text.
    QLineEdit* txtFind = nullptr;
    QLineEdit* txtReplace = nullptr;
    QCheckBox* chkWholeWord = nullptr;
    QCheckBox* chkMatchCase = nullptr;

private:
    // The editor's option bits from the two check boxes, shared by Find Next (through findFlags)
    // and Replace All.
    int options() const
    {
        return (chkWholeWord->isChecked() ? RichTextEditor::FindWholeWord : 0) |
               (chkMatchCase->isChecked() ? RichTextEditor::FindMatchCase : 0);
    }

    // The dialog's parent, so it outlives the dialog.
    RichTextEditor* editor_;
};

RichTextArea::RichTextArea(QWidget* parent) : QTextEdit(parent)
{
    setObjectName("txtDocument");
    setAcceptRichText(true);
    // The selection stays visible while another control has the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

// The editor's menu is used when the area sits directly inside a RichTextEditor, otherwise Qt's
// standard one; the menu is built per event and deleted once exec returns.
void RichTextArea::contextMenuEvent(QContextMenuEvent* e)
{
    auto* editor = qobject_cast<RichTextEditor*>(parentWidget());
    QMenu* menu = editor ? editor->createContextMenu(e->pos()) : createStandardContextMenu(e->pos());
    menu->exec(e->globalPos());
    delete menu;
}

// Accepts image-only data as well, so a picture can be pasted or dropped.
bool RichTextArea::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void RichTextArea::insertFromMimeData(const QMimeData* source)
{
    // Image data without text is saved as PNG and inserted as a picture; when text comes with it,
    // the text path below is taken instead.
    if (source->hasImage() && !source->hasText()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        qvariant_cast<QImage>(source->imageData()).save(&buffer, "PNG");
        QTextCursor c = textCursor();
        insertPicture(c, png);
        return;
    }
    // Qt would take in and lay out whatever is pasted or dropped, however large, and keep the
    // window busy for minutes: the same bounds as for a document that is opened.
    rtf::Extent extent = rtf::plainTextExtent(source->hasText() ? source->text() : source->html());
    extent.paragraphs += document()->blockCount() - 1; // the first pasted line joins a paragraph
    // The bounds apply to the document as it would be after the paste: a 3-block document taking 2
    // pasted paragraphs counts 2 + 2 = 4.
    extent.characters += document()->characterCount();
    // An empty reason means the result stays within the bounds; otherwise the reason is put into
    // the message and the paste is dropped.
    if (const QString why = rtf::tooLargeToShow(extent); !why.isEmpty()) {
        msgBox(QStringLiteral("This is too large to be pasted: the document would hold %1. Nothing was pasted.").arg(why), vbOKOnly,
               "Document Too Large", vbExclamation);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

// QPageLayout margins are in points by default, so 72 on each side is one inch.
RichTextEditor::RichTextEditor(const QString& toolbarLayout, QWidget* parent)
    : QWidget(parent), pageLayout_(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("toolBar");
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    area_ = new RichTextArea(this);
    layout->addWidget(toolBar_);
    layout->addWidget(area_, 1);

    // The style hint lets Qt substitute a sans-serif face where that family is not installed.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    area_->document()->setDefaultFont(font);
    // Attached to the document itself, so it marks whatever the document holds, including text
    // loaded by setTextRTF.
    highlighter_ = new SpellHighlighter(area_->document());
    // Built after area_ exists, because buttons connect to the area's slots and signals.
    buildToolBar(toolbarLayout);
}

RichTextEditor::~RichTextEditor() = default;

QTextEdit* RichTextEditor::textArea() const { return area_; }

void RichTextEditor::buildToolBar(const QString& layout)
{
    // Each button runs a command of the text area or of the editor; some are enabled only
    // while the text area says the command can do something.
    struct Button {
        const char* word;
        const char* caption;
        const char* icon;
        // Each table row sets exactly one of areaCommand and editorCommand; enabledBy is a signal
        // of the area that switches the button on and off.
        void (QTextEdit::*areaCommand)();
        void (RichTextEditor::*editorCommand)();
        void (QTextEdit::*enabledBy)(bool);
    };
    static const Button buttons[] = {
        {"Find", "Find", "edit-find", nullptr, &RichTextEditor::showFind, nullptr},
        {"Cut", "Cut", "edit-cut", &QTextEdit::cut, nullptr, &QTextEdit::copyAvailable},
        {"Copy", "Copy", "edit-copy", &QTextEdit::copy, nullptr, &QTextEdit::copyAvailable},
        {"Paste", "Paste", "edit-paste", &QTextEdit::paste, nullptr, nullptr},
        {"Undo", "Undo", "edit-undo", &QTextEdit::undo, nullptr, &QTextEdit::undoAvailable},
        {"Redo", "Redo", "edit-redo", &QTextEdit::redo, nullptr, &QTextEdit::redoAvailable},
        {"IndentLeft", "Indent Left", "format-indent-less", nullptr, &RichTextEditor::indentLeft, nullptr},
        {"IndentRight", "Indent Right", "format-indent-more", nullptr, &RichTextEditor::indentRight, nullptr},
        {"Object", "Object", "insert-image", nullptr, &RichTextEditor::insertObject, nullptr},
        {"PageSetup", "Page Setup", "document-page-setup", nullptr, &RichTextEditor::pageSetup, nullptr},
    };
    QString words = layout;
    // "Page Setup" is two words in a layout string; joined here, it survives the split on blanks
    // as one word.
    words.replace(QLatin1String("Page Setup"), QLatin1String("PageSetup"));
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("Bar")) {
            toolBar_->addSeparator();
            continue;
        }
        const Button* b = std::find_if(std::begin(buttons), std::end(buttons),
                                       [&](const Button& x) { return word == QLatin1String(x.word); });
        // A word with no button in the table is skipped without a message.
        if (b == std::end(buttons))
            continue;
        QAction* a = toolBar_->addAction(QIcon::fromTheme(QString::fromLatin1(b->icon)), QString::fromLatin1(b->caption));
        // The action carries the word as its name, "PageSetup" after the rewrite above.
        a->setObjectName(word);
        if (b->areaCommand)
            connect(a, &QAction::triggered, area_, b->areaCommand);
        else
            connect(a, &QAction::triggered, this, b->editorCommand);
        if (b->enabledBy) {
            // Disabled until the area first reports otherwise; Undo, for example, stays off until
            // the first edit.
            a->setEnabled(false);
            connect(area_, b->enabledBy, a, &QAction::setEnabled);
        }
    }
}

QString RichTextEditor::text() const { return area_->document()->toPlainText(); }

void RichTextEditor::setText(const QString& plainText)
{
    area_->setPlainText(plainText);
}

QString RichTextEditor::textRTF() const { return rtf::write(area_->document()); }

bool RichTextEditor::setTextRTF(const QString& rtf, QString* whyNot)
{
    const bool read = rtf::read(rtf, area_->document(), whyNot);
    // The cursor goes to the start whether or not the RTF was read.
    area_->moveCursor(QTextCursor::Start);
    return read;
}

int RichTextEditor::find(const QString& find, const QString& replacement, int options)
{
    // An empty search text returns 0 before any edit block is opened.
    if (find.isEmpty())
        return 0;
    // Qt starts a paragraph for each of CR and LF; a CR LF pair is one line break.
    QString text = replacement;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // "a\r\nb" and "a\rb" both become "a\nb", one paragraph break each.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QTextDocument* doc = area_->document();
    const QTextDocument::FindFlags flags = findFlags(options);
    QTextCursor edit(doc);
    // The whole pass is one edit block, so a single Undo brings back every replaced occurrence.
    edit.beginEditBlock();
    int count = 0;
    // The search starts at the top of the document, not at the user's cursor.
    QTextCursor at(doc);
    for (;;) {
        QTextCursor found = doc->find(find, at, flags);
        if (found.isNull())
            break;
        found.insertText(text);
        // Replacing "cat" by "cats" moves on past "cats", so the loop ends instead of finding its
        // own text again.
        at = found; // after the inserted text: a replacement that holds the text looked for stays
        ++count;
    }
    edit.endEditBlock();
    return count;
}

bool RichTextEditor::saveFile(const QString& fileName, QString* error)
{
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, write or commit leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(textRTF().toLatin1()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

PrintOutcome RichTextEditor::print(const QString& printerName, const QString& jobName)
{
    QPrinter printer(QPrinter::HighResolution);
    // An unknown printer name returns not printed, with the reason noLongerSetUp gives.
    if (!printers().selectPrinter(printer, printerName))
        return {false, noLongerSetUp(printerName)};
    printer.setDocName(jobName);
    PrintJob job(printer);
    // submit is called either way and told whether any pages were drawn; its answer is the outcome
    // returned.
    if (job.isReady()) {
        job.pages().setPageLayout(pageLayout_);
        // Qt prints what a highlighter drew on the document's own layout; a copy carries none
        // of it, so the spelling marks stay on the screen.
        const std::unique_ptr<QTextDocument> copy(area_->document()->clone());
        // Laid out on the page of the page setup, inside its margins (Qt would add 2 cm margins
        // and page numbers of its own to a document without a page size).
        const QRectF text = pageLayout_.paintRect(QPageLayout::Inch); // the document measures in 1/96 inch
        copy->setDocumentMargin(0);
        // A Letter page with inch margins leaves 6.5 x 9 in, a page of 624 x 864 units.
        copy->setPageSize(QSizeF(text.width() * 96, text.height() * 96));
        copy->print(&job.pages());
    }
    return job.submit(job.isReady());
}

void RichTextEditor::pageSetup()
{
    // Edits pageLayout_ in place; the next print() uses it.
    printers().setupPage(pageLayout_, this);
}

QMenu* RichTextEditor::createContextMenu(const QPoint& viewportPos)
{
    QMenu* menu = area_->createStandardContextMenu(viewportPos);
    QTextDocument* doc = area_->document();
    // Converts the viewport point into a position in the document, for the spelling lookup.
    const int position = area_->cursorForPosition(viewportPos).position();
    int start = 0, length = 0;
    if (!SpellHighlighter::misspeltWordAt(doc, position, &start, &length))
        return menu;

    // The cursor selects the misspelt word, and each suggestion's lambda holds its own copy, so
    // choosing one replaces exactly that span.
    QTextCursor word(doc);
    word.setPosition(start);
    word.setPosition(start + length, QTextCursor::KeepAnchor);
    const QString misspelt = word.selectedText();
    // Inserting before the standard menu's first action puts the spelling items on top; value(0)
    // gives null for an empty menu, and insertAction then appends.
    QAction* first = menu->actions().value(0);
    const QStringList suggestions = SpellChecker::instance().suggestions(misspelt);
    for (const QString& s : suggestions) {
        auto* a = new QAction(s, menu);
        a->setObjectName("spellSuggestion");
        QFont bold = a->font();
        bold.setBold(true);
        a->setFont(bold);
        // mutable because insertText changes the captured copy of the cursor.
        connect(a, &QAction::triggered, this, [word, s]() mutable { word.insertText(s); });
        menu->insertAction(first, a);
    }
    if (suggestions.isEmpty()) {
        auto* none = new QAction("(no suggestions)", menu);
        none->setEnabled(false);
        menu->insertAction(first, none);
    }
    auto* add = new QAction("Add to Dictionary", menu);
    add->setObjectName("spellAddToDictionary");
    connect(add, &QAction::triggered, this, [misspelt] { SpellChecker::instance().addToDictionary(misspelt); });
    // Order: suggestions (or the disabled note), separator, Add to Dictionary, separator, then the
    // standard edit commands.
    menu->insertSeparator(first);
    menu->insertAction(first, add);
    menu->insertSeparator(first);
    return menu;
}

void RichTextEditor::showFind()
{
    // One dialog is created and reused; the QPointer turns null if it is ever deleted, and a new
    // one is made.
    if (!findDialog_)
        findDialog_ = new FindDialog(this);
    const QString selected = area_->textCursor().selectedText();
    // A selection that spans paragraphs is not copied into the one-line search field.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        findDialog_->txtFind->setText(selected);
    findDialog_->show();
    findDialog_->raise();
    findDialog_->activateWindow();
    findDialog_->txtFind->setFocus();
    findDialog_->txtFind->selectAll();
}

void RichTextEditor::indentLeft() { indent(-kIndentStep); }
void RichTextEditor::indentRight() { indent(kIndentStep); }

// Every paragraph touched by the selection, from the one holding its start to the one holding its
// end, is moved as one undo step.
void RichTextEditor::indent(double step)
{
    QTextCursor c = area_->textCursor();
    QTextDocument* doc = area_->document();
    QTextBlock block = doc->findBlock(c.selectionStart());
    const QTextBlock last = doc->findBlock(c.selectionEnd());
    c.beginEditBlock();
    for (;;) {
        QTextCursor b(block);
        QTextBlockFormat f = block.blockFormat();
        // The margin never goes below zero: a paragraph at 24 moved left by 48 ends at 0.
        f.setLeftMargin(std::max(0.0, f.leftMargin() + step));
        b.setBlockFormat(f);
        // Also stops at the document's last block.
        if (block == last || !block.next().isValid())
            break;
        block = block.next();
    }
    c.endEditBlock();
}

void RichTextEditor::insertObject()
{
    const QString file = fileDialogs().openFileName(this, "Insert Object",
                                                    "Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;All files (*)");
    // An empty name means the user cancelled the file dialog.
    if (file.isEmpty())
        return;
    QFile f(file);
    QByteArray bytes;
    // A file that cannot be opened leaves bytes empty and gets the same message as one that is not
    // a picture.
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    QTextCursor c = area_->textCursor();
    if (bytes.isEmpty() || !insertPicture(c, bytes)) {
        msgBox(QStringLiteral("The file is not a picture that can be inserted."), vbOKOnly, "Insert Object",
               vbExclamation);
        return;
    }
    // Puts the area's cursor after the inserted picture.
    area_->setTextCursor(c);
}

void showDocumentTooLarge(const QString& whyNot)
{
    msgBox(QStringLiteral("This document is too large to be shown: it holds %1. It may be damaged. It was not "
                          "opened, and nothing was changed.")
               .arg(whyNot),
           vbOKOnly, "Document Too Large", vbExclamation);
}

void fillPrinterList(QComboBox* list)
{
    list->clear();
    list->addItems(printers().printerNames());
    // When the default printer is not in the list, the first entry stays chosen.
    const int current = list->findText(printers().defaultPrinterName());
    if (current >= 0)
        list->setCurrentIndex(current);
}

QString printOnChosenPrinter(RichTextEditor* editor, QComboBox* list, const QString& what, const QString& jobName)
{
    const QString name = list->currentText();
    PrintOutcome outcome;
    // An empty name means the list holds no printers; nothing is tried.
    if (name.isEmpty()) {
        msgBox(noPrinter(what), vbOKOnly, "Print", vbExclamation);
        return QString();
    }
    // A printer removed since the list was filled is reported without attempting to print.
    if (!printers().printerNames().contains(name))
        outcome.reason = noLongerSetUp(name);
    else
        outcome = editor->print(name, jobName);
    if (!outcome.printed) {
        msgBox(notPrintedBecause(what, outcome), vbOKOnly, "Print", vbExclamation);
        return QString();
    }
    // Returns the status-line sentence only after a successful print; each failure above returns
    // an empty string after its message.
    return sentTo(what, QStringLiteral("the printer %1").arg(name));
}

} // namespace ferrow
