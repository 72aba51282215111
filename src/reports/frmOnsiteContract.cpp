#include "reports/frmOnsiteContract.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "controls/MessageBox.h"
#include "richtext/RichTextEditor.h"
#include "controls/Services.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace onsite {

QHBoxLayout* bottomRow(QWidget* parent, QComboBox* printers, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Printer:", parent));
    row->addWidget(printers, 1);
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

bool hasText(ferrow::RichTextEditor* editor)
{
    // Only an empty document is refused; one of blanks is text.
    if (!editor->text().isEmpty())
        return true;
    ferrow::msgBox("You must enter some text before saving.", ferrow::vbOKOnly, "Required Fields");
    return false;
}

void print(ferrow::RichTextEditor* editor, QComboBox* printers, const QString& what, const QString& jobName)
{
    // A line left from an earlier print must not say "sent" beside a message that says not.
    core::showStatus(QString());
    const QString sent = ferrow::printOnChosenPrinter(editor, printers, what, jobName);
    if (!sent.isEmpty())
        core::showStatus(sent);
}

} // namespace onsite

frmOnsiteContract::frmOnsiteContract(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmOnsiteContract");
    setWindowTitle("Onsite Contract");
    buildUi();
    Form_Load();
}

frmOnsiteContract::~frmOnsiteContract() = default;

// A page of the document shows when the window opens.
QSize frmOnsiteContract::sizeHint() const { return {820, 660}; }

void frmOnsiteContract::buildUi()
{
    auto* top = new QVBoxLayout(this);

    auto* band = new QHBoxLayout;
    auto* left = new QGridLayout;
    dtDate = ui::datePicker("dtDate", this);
    lblEntered = ui::plainLabel("lblEntered", this);
    lblEdited = ui::plainLabel("lblEdited", this);
    ui::addRow(left, 0, 0, "Report Date:", dtDate);
    left->setAlignment(dtDate, Qt::AlignLeft);
    ui::addRow(left, 1, 0, "Entered:", lblEntered);
    ui::addRow(left, 2, 0, "Edited:", lblEdited);
    left->setColumnMinimumWidth(1, 220);
    band->addLayout(left);
    auto* notes = new QVBoxLayout;
    notes->addWidget(new QLabel("Notes:", this));
    txtNotes = ui::memo("txtNotes", this);
    txtNotes->setMaximumHeight(72);
    notes->addWidget(txtNotes);
    band->addLayout(notes, 1);
    top->addLayout(band);

    rtbLease = new ferrow::RichTextEditor(
        "Find Cut Copy Paste Bar Undo Redo Bar IndentLeft IndentRight Bar Object Bar Page Setup", this);
    rtbLease->setObjectName("rtbLease");
    top->addWidget(rtbLease, 1);

    // The record's keys are kept where the user does not see them.
    txtID = ui::hiddenBox("txtID", this);
    txtContractID = ui::hiddenBox("txtContractID", this);

    cmbPrinter = ui::dropDown("cmbPrinter", this);
    btnPrint = ui::button("btnPrint", "Print", this);
    btnPageSetup = ui::button("btnPageSetup", "Setup", this);
    btnSaveToFile = ui::button("btnSaveToFile", "Save to File", this);
    btnSave = ui::button("btnSave", "Save to DB", this);
    btnExit = ui::button("btnExit", "Exit", this);
    top->addLayout(onsite::bottomRow(this, cmbPrinter, {btnPrint, btnPageSetup, btnSaveToFile, btnSave, btnExit}));

    connect(btnPrint, &QPushButton::clicked, this, &frmOnsiteContract::btnPrint_Click);
    connect(btnPageSetup, &QPushButton::clicked, this, &frmOnsiteContract::btnPageSetup_Click);
    connect(btnSaveToFile, &QPushButton::clicked, this, &frmOnsiteContract::btnSaveToFile_Click);
    connect(btnSave, &QPushButton::clicked, this, &frmOnsiteContract::btnSave_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmOnsiteContract::btnExit_Click);
}

void frmOnsiteContract::Form_Load()
{
    ferrow::fillPrinterList(cmbPrinter);
    dtDate->setDate(ferrow::clock().today());
    markUnchanged();
}

void frmOnsiteContract::markUnchanged()
{
    unchangedDate_ = dtDate->date();
    unchangedNotes_ = txtNotes->toPlainText();
    // The document's own record of edits: undoing every one of them counts as no change.
    rtbLease->textArea()->document()->setModified(false);
}

bool frmOnsiteContract::hasUnsavedChanges() const
{
    return rtbLease->textArea()->document()->isModified() || dtDate->date() != unchangedDate_ ||
           txtNotes->toPlainText() != unchangedNotes_;
}

QString frmOnsiteContract::unsavedChangesName() const
{
    return report_.id > 0 ? QStringLiteral("onsite report %1").arg(report_.id) : QStringLiteral("the new onsite report");
}

void frmOnsiteContract::closeEvent(QCloseEvent* e)
{
    if (core::mayClose(*this, e))
        QWidget::closeEvent(e);
}

void frmOnsiteContract::showAudit()
{
    lblEntered->setText(ui::auditText(report_.enteredBy, report_.enteredDate));
    lblEdited->setText(ui::auditText(report_.editedBy, report_.editedDate));
}

void frmOnsiteContract::SetContractID(qint64 contractID)
{
    // A new report: nothing of a report shown before may be saved under it.
    report_ = data::OnsiteContract{};
    report_.contractID = std::max<qint64>(contractID, 0);
    showKeys();
    lblEntered->clear();
    lblEdited->clear();
    ClearReport();
    markUnchanged();
}

void frmOnsiteContract::LoadReport(qint64 id)
{
    if (id <= 0)
        return;
    std::optional<data::OnsiteContract> report;
    bool shown = false;
    QString whyNot;
    {
        ferrow::WaitCursor wait;
        report = data::readOnsiteContract(id);
        if (report)
            shown = rtbLease->setTextRTF(report->reportData, &whyNot);
    }
    if (!report) {
        ClearReport();
        markUnchanged();
        return;
    }
    if (!shown) {
        // A report the user cannot see is never saved over: the window holds a new report of
        // the same contract instead.
        SetContractID(report->contractID);
        ferrow::showDocumentTooLarge(whyNot);
        return;
    }
    report_ = *report;
    showKeys();
    dtDate->setDate(report_.reportDate.isValid() ? report_.reportDate : ferrow::clock().today());
    txtNotes->setPlainText(report_.notes);
    showAudit();
    markUnchanged();
}

void frmOnsiteContract::showKeys()
{
    txtID->setText(report_.id > 0 ? QString::number(report_.id) : QString());
    txtContractID->setText(report_.contractID > 0 ? QString::number(report_.contractID) : QString());
}

void frmOnsiteContract::ClearReport()
{
    dtDate->setDate(ferrow::clock().today());
    txtNotes->clear();
    rtbLease->setText(QString());
}

void frmOnsiteContract::CreateNewLease()
{
    QString whyNot;
    {
        ferrow::WaitCursor wait;
        // Only the user's own template: user 1's is a starting point for the template editor,
        // not for reports.
        const std::optional<data::OnsiteReportTemplate> own = data::readOwnTemplate(modMain::UserID);
        if (!own || own->reportData.isEmpty())
            return;
        if (rtbLease->setTextRTF(own->reportData, &whyNot)) {
            const data::CompanyAddress company{modMain::CompanyName, modMain::CompanyAddress1, modMain::CompanyCity,
                                               modMain::CompanyState, modMain::CompanyZip};
            for (const data::Placeholder& p :
                 data::reportPlaceholders(ferrow::clock().today(), company, data::openIssuesForReport(report_.contractID)))
                ReplacePlaceholder(p.tag, p.text);
            // The report starts here: undo does not bring the placeholders back, and closing it
            // before anything is typed asks nothing.
            rtbLease->textArea()->document()->clearUndoRedoStacks();
            markUnchanged();
            return;
        }
    }
    // The report starts empty.
    ferrow::showDocumentTooLarge(whyNot);
}

// The value goes into the document as text: an issue's braces or backslashes stay what they
// are, whatever the document's stored form.
void frmOnsiteContract::ReplacePlaceholder(const QString& tag, const QString& value) { rtbLease->find(tag, value, 0); }

void frmOnsiteContract::btnSave_Click() { save(); }

bool frmOnsiteContract::save()
{
    if (!onsite::hasText(rtbLease))
        return false;
    if (report_.contractID <= 0) {
        ferrow::msgBox("This report belongs to no service contract, so it cannot be saved. Open it from a service "
                       "contract's Reports tab.",
                       ferrow::vbOKOnly, "No Contract", ferrow::vbExclamation);
        return false;
    }
    data::OnsiteContract report = shownReport();
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    // Nothing is written on a failure; the report stays as typed.
    if (!core::runGuarded(
            [&] {
                ferrow::WaitCursor wait;
                outcome = data::saveOnsiteContract(report, modMain::UserName, ferrow::clock().now());
                return true;
            },
            core::BusyWith::Record))
        return false;
    if (outcome != db::SaveOutcome::Saved) {
        ui::showNotSaved(outcome);
        return false;
    }
    // The report carries what was written: its ID and audit values.
    report_ = report;
    showKeys();
    showAudit();
    markUnchanged();
    core::showStatus(QStringLiteral("Onsite report %1 saved.").arg(report_.id));
    return true;
}

data::OnsiteContract frmOnsiteContract::shownReport() const
{
    data::OnsiteContract report = report_;
    report.reportDate = dtDate->date();
    report.reportData = rtbLease->textRTF();
    report.notes = txtNotes->toPlainText();
    return report;
}

void frmOnsiteContract::btnSaveToFile_Click()
{
    // The standard save dialog asks before it replaces an existing file.
    const QString file = ferrow::fileDialogs().saveFileName(this, "Save to File", "Rich Text Format (*.rtf)");
    if (file.isEmpty())
        return;
    QString error;
    if (!rtbLease->saveFile(file, &error))
        ferrow::msgBox(QStringLiteral("The file %1 could not be written: %2").arg(file, error), ferrow::vbOKOnly,
                       "Save to File", ferrow::vbExclamation);
}

void frmOnsiteContract::btnPrint_Click()
{
    onsite::print(rtbLease, cmbPrinter, QStringLiteral("the onsite report"), QStringLiteral("Onsite Contract Report"));
}

void frmOnsiteContract::btnPageSetup_Click() { rtbLease->pageSetup(); }

void frmOnsiteContract::btnExit_Click() { close(); }
