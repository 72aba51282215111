#pragma once
// The rich-text editor of onsite reports and their templates: a text area with a toolbar,
// spelling (misspelt words underlined in red as the user types, suggestions and "Add to
// Dictionary" on the context menu), find and replace, pictures, RTF in and out, printing on a
// named printer and page setup.
//
// The toolbar is given as the words of its buttons in order, "Bar" between groups:
//   "Find Cut Copy Paste Bar Undo Redo Bar IndentLeft IndentRight Bar Object Bar Page Setup"
// Each button's action carries its word as objectName ("Find", "IndentLeft", "PageSetup").
#include "controls/Services.h"

#include <QPageLayout>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

class QComboBox;
class QMenu;
class QToolBar;

namespace ferrow {

class FindDialog;
class SpellHighlighter;

// The text area: hands its context menu to the editor, keeps the selection visible when it
// loses the focus, and takes pictures from the clipboard.
class RichTextArea : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextArea(QWidget* parent = nullptr);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

class RichTextEditor : public QWidget {
    Q_OBJECT
public:
    // Options of find(): the whole word only, and case as typed.
    enum FindOption { FindWholeWord = 2, FindMatchCase = 4 };

    explicit RichTextEditor(const QString& toolbarLayout, QWidget* parent = nullptr);
    ~RichTextEditor() override;

    QTextEdit* textArea() const;
    QToolBar* toolBar() const { return toolBar_; }

    // The document's plain text; empty text means an empty document. Setting empty text
    // empties the document.
    QString text() const;
    void setText(const QString& plainText);
    // The document as RTF, the form in which reports and templates are stored. Setting it
    // replaces the document (and forgets its undo history). A document too large to be shown
    // is refused before it is built: the editor is left empty, false is returned and whyNot
    // (when given) says why, for showDocumentTooLarge.
    QString textRTF() const;
    bool setTextRTF(const QString& rtf, QString* whyNot = nullptr);

    // Replaces every occurrence of `find` by `replacement` as plain text, in the format of the
    // text it replaces (a line break, CR LF or LF, starts a new paragraph). Returns how many were
    // replaced. One step of undo.
    int find(const QString& find, const QString& replacement, int options = 0);

    // Writes the document to a file as RTF; false (with the reason) when it could not.
    bool saveFile(const QString& fileName, QString* error = nullptr);
    // Prints the document on the named printer with the page setup chosen, as a job of that
    // name in the print queue; what the print system answered (not printed when there is no
    // such printer).
    PrintOutcome print(const QString& printerName, const QString& jobName = QString());
    // The page setup dialog, starting from the page setup chosen (Letter, portrait, margins of
    // an inch at first).
    void pageSetup();
    QPageLayout pageLayout() const { return pageLayout_; }

    // The context menu at a point of the text area's viewport: spelling suggestions and "Add
    // to Dictionary" first when the point is on a misspelt word, then the usual edit commands.
    QMenu* createContextMenu(const QPoint& viewportPos);

public slots:
    void showFind();
    void indentLeft();
    void indentRight();
    void insertObject();

private:
    void buildToolBar(const QString& layout);
    void indent(double step);

    RichTextArea* area_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    SpellHighlighter* highlighter_ = nullptr;
    QPointer<FindDialog> findDialog_;
    QPageLayout pageLayout_;
};

// Tells the user that a document was not opened because it is too large to be shown (whyNot
// as setTextRTF gave it).
void showDocumentTooLarge(const QString& whyNot);

// The printer chooser: a list of every installed printer, the default one chosen.
void fillPrinterList(QComboBox* list);
// Prints the editor's document (what: "the onsite report") on the printer chosen in the list,
// as the job jobName. What was not printed, and why, is said in a message (a printer no longer
// installed: the list is filled once, when the window opens); what was sent comes back as the
// sentence for the status line ("The onsite report was sent to the printer Office."), else
// empty.
QString printOnChosenPrinter(RichTextEditor* editor, QComboBox* list, const QString& what, const QString& jobName);

} // namespace ferrow
