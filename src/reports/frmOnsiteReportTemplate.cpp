/*
 * Edits the signed-in user's report template in a rich-text editor, beside the shared printer list
 * and buttons. Form_Load reads the template into template_ and the editor; save() writes the
 * editor's text under template_ for the same user, and the document's modified flag alone decides
 * whether closing asks first.
 */
#include "reports/frmOnsiteReportTemplate.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "controls/MessageBox.h"
#include "richtext/RichTextEditor.h"
#include "controls/Services.h"
#include "reports/frmOnsiteContract.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

frmOnsiteReportTemplate::frmOnsiteReportTemplate(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmOnsiteReportTemplate");
    setWindowTitle("Onsite Contract Template");
    buildUi();
    Form_Load();
}

frmOnsiteReportTemplate::~frmOnsiteReportTemplate() = default;

// A page of the document shows when the window opens.
QSize frmOnsiteReportTemplate::sizeHint() const { return {780, 600}; }

void frmOnsiteReportTemplate::buildUi()
{
    auto* top = new QVBoxLayout(this);
    rtbLease = new ferrow::RichTextEditor("Find Cut Copy Paste Bar Undo Redo Bar IndentLeft IndentRight Bar Object", this);
    rtbLease->setObjectName("rtbLease");
    top->addWidget(rtbLease, 1);

    cmbPrinter = ui::dropDown("cmbPrinter", this);
    btnPrint = ui::button("btnPrint", "Print", this);
    btnPageSetup = ui::button("btnPageSetup", "Setup", this);
    btnSave = ui::button("btnSave", "Save", this);
    btnExit = ui::button("btnExit", "Exit", this);
    top->addLayout(onsite::bottomRow(this, cmbPrinter, {btnPrint, btnPageSetup, btnSave, btnExit}));

    connect(btnPrint, &QPushButton::clicked, this, &frmOnsiteReportTemplate::btnPrint_Click);
    connect(btnPageSetup, &QPushButton::clicked, this, &frmOnsiteReportTemplate::btnPageSetup_Click);
    connect(btnSave, &QPushButton::clicked, this, &frmOnsiteReportTemplate::btnSave_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmOnsiteReportTemplate::btnExit_Click);
}

void frmOnsiteReportTemplate::Form_Load()
{
    QString whyNot;
    {
        ferrow::WaitCursor wait;
        ferrow::fillPrinterList(cmbPrinter);
        // template_ is kept even when the editor cannot show its text, so a later save still goes
        // under the row and version that were read.
        template_ = data::templateToEdit(modMain::UserID);
        // Success returns here and skips the message below; the wait cursor ends either way as the
        // block closes.
        if (rtbLease->setTextRTF(template_.reportData, &whyNot))
            return;
    }
    // The editor starts empty; what the user saves then replaces the template that cannot be shown.
    ferrow::showDocumentTooLarge(whyNot);
}

// Unlike the report window, there is no date or notes field to compare, so the document's own
// modified flag is the whole answer.
bool frmOnsiteReportTemplate::hasUnsavedChanges() const { return rtbLease->textArea()->document()->isModified(); }

void frmOnsiteReportTemplate::closeEvent(QCloseEvent* e)
{
    // QWidget::closeEvent runs only when mayClose lets the window go.
    if (core::mayClose(*this, e))
        QWidget::closeEvent(e);
}

void frmOnsiteReportTemplate::btnSave_Click() { save(); }

bool frmOnsiteReportTemplate::save()
{
    if (!onsite::hasText(rtbLease))
        return false;
    // A copy is written, so template_ stays as read until the save succeeds and a failed save can
    // be retried from the same version.
    data::OnsiteReportTemplate tmpl = template_;
    tmpl.reportData = rtbLease->textRTF();
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    // Nothing is written on a failure; the template stays as typed.
    if (!core::runGuarded(
            [&] {
                ferrow::WaitCursor wait;
                outcome = data::saveTemplate(tmpl, modMain::UserID);
                return true;
            },
            core::BusyWith::Record))
        return false;
    if (outcome != db::SaveOutcome::Saved) {
        ui::showNotSaved(outcome);
        return false;
    }
    template_ = tmpl;
    // Clearing the flag makes a close right after a save ask nothing; a new edit sets it again.
    rtbLease->textArea()->document()->setModified(false);
    core::showStatus("Onsite report template saved.");
    return true;
}

void frmOnsiteReportTemplate::btnPrint_Click()
{
    // The first text names the document in what the user is told; the second names the print job.
    onsite::print(rtbLease, cmbPrinter, QStringLiteral("the onsite report template"),
                  QStringLiteral("Onsite Contract Template"));
}

void frmOnsiteReportTemplate::btnPageSetup_Click() { rtbLease->pageSetup(); }

void frmOnsiteReportTemplate::btnExit_Click() { close(); }
