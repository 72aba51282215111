/*
 * Edits the rows of the alert table, which arrive from data::alerts() and are shown one grid row
 * each, in the order read. Choosing a row copies that alert into the boxes below. alert_ keeps the
 * row as read, shownAlert() lays the boxes over it, and markUnchanged() records what the boxes
 * show so that hasUnsavedChanges() can compare against it. A save needs a chosen row and two valid
 * day counts before it writes through data::saveAlert. A refused write re-reads the grid and keeps
 * the typing; a successful one clears the boxes and re-reads the grid.
 */
#include "core/admin/frmAutomationServer.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/modMain.h"
#include "grid/FlexGrid.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <iterator>

using ferrow::msgBox;

namespace {

// A grid cell of a switch: empty for NULL.
QString bitText(const std::optional<bool>& b) { return b ? (*b ? QString("True") : QString("False")) : QString(""); }

// A day-count cell is the number in decimal, or empty when the count is NULL; the day boxes are
// filled with the same text, so parseDayCount reads it back as the same count.
QString countText(const std::optional<qint64>& n) { return n ? QString::number(*n) : QString(""); }

// The grid's columns in order: the caption, whether it shows a switch, and the cell of an alert.
struct AlertColumn {
    const char* caption;
    bool check;
    QString (*cell)(const data::Alert& a);
};
// This order sets both the header captions and the cells of each row, since InitAlertGrid and
// LoadAlertGrid both walk this table; a header and its column therefore cannot drift apart.
// Columns marked check get the boolean cell type, so their "True", "False" or empty text shows as
// a switch.
const AlertColumn kColumns[] = {
    {"ID", false, [](const data::Alert& a) { return QString::number(a.id); }},
    {"Category", false, [](const data::Alert& a) { return a.category; }},
    {"Item", false, [](const data::Alert& a) { return a.item; }},
    {"Email Contract Manager", true, [](const data::Alert& a) { return bitText(a.emailContractManager); }},
    {"Email Contract Specialist", true, [](const data::Alert& a) { return bitText(a.emailContractSpecialist); }},
    {"Email Client", true, [](const data::Alert& a) { return bitText(a.emailClient); }},
    {"Email Days In Advance", false, [](const data::Alert& a) { return countText(a.daysInAdvance); }},
    {"Create Issue", true, [](const data::Alert& a) { return bitText(a.createIssue); }},
    {"Create Issue Days In Advance", false, [](const data::Alert& a) { return countText(a.createIssueDaysInAdvance); }},
    {"Issue Priority", false, [](const data::Alert& a) { return a.issuePriority; }},
    {"Auto Close Issue", true, [](const data::Alert& a) { return bitText(a.autoCloseIssue); }},
    {"Notes", false, [](const data::Alert& a) { return a.notes; }},
};
// Counted from the table (twelve entries), so adding a column changes the count with it.
constexpr int kColumnCount = int(std::size(kColumns));

} // namespace

frmAutomationServer::frmAutomationServer(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmAutomationServer");
    setWindowTitle("Automation Server Settings");

    vsfgItem = ui::named(new ferrow::FlexGrid(this), "vsfgItem");
    // Header sorting stays off because grid row r must stay alerts_[r - 1]; a re-sorted grid would
    // load a different alert into the boxes than the row clicked.
    vsfgItem->setSortOnHeaderClick(false);

    txtID = ui::lineEdit("txtID", 32767, this);
    // The ID box only shows which row is chosen; it is never read back, since shownAlert keeps
    // alert_'s own ID.
    txtID->setEnabled(false);
    txtCategory = ui::lineEdit("txtCategory", 50, this);
    txtItem = ui::lineEdit("txtItem", 50, this);
    txtEmailDays = ui::lineEdit("txtEmailDays", 50, this);
    chkEmailManager = ui::checkBox("chkEmailManager", "Email Contract Manager", this);
    chkEmailSpecialist = ui::checkBox("chkEmailSpecialist", "Email Contract Specialists", this);
    chkEmailClient = ui::checkBox("chkEmailClient", "Email Client", this);
    chkCreateIssue = ui::checkBox("chkCreateIssue", "Auto Create Issue", this);
    txtIssueDays = ui::lineEdit("txtIssueDays", 50, this);
    cmbPriority = ui::named(new QComboBox(this), "cmbPriority");
    chkCloseIssue = ui::checkBox("chkCloseIssue", "Auto Close Issue", this);
    txtNotes = ui::lineEdit("txtNotes", 64, this);
    // What a box lets the user type; a longer stored text widens it while it is shown.
    for (QLineEdit* e : {txtID, txtCategory, txtItem, txtEmailDays, txtIssueDays, txtNotes})
        e->setProperty("typedLimit", e->maxLength());
    btnSave = ui::button("btnSave", "Save", this);
    btnExit = ui::button("btnExit", "Exit", this);

    auto* left = new QGroupBox(this);
    auto* leftForm = new QFormLayout(left);
    leftForm->addRow("ID", txtID);
    leftForm->addRow("Category", txtCategory);
    leftForm->addRow("Item", txtItem);

    auto* middle = new QGroupBox(this);
    auto* middleBox = new QVBoxLayout(middle);
    auto* emailDays = new QFormLayout;
    emailDays->addRow("Email Days In Advance", txtEmailDays);
    middleBox->addLayout(emailDays);
    middleBox->addWidget(chkEmailManager);
    middleBox->addWidget(chkEmailSpecialist);
    middleBox->addWidget(chkEmailClient);

    auto* right = new QGroupBox(this);
    auto* rightBox = new QVBoxLayout(right);
    rightBox->addWidget(chkCreateIssue);
    auto* issueForm = new QFormLayout;
    issueForm->addRow("Days In Advance", txtIssueDays);
    issueForm->addRow("Issue Priority", cmbPriority);
    rightBox->addLayout(issueForm);
    rightBox->addWidget(chkCloseIssue);

    auto* groups = new QHBoxLayout;
    groups->addWidget(left, 1);
    groups->addWidget(middle, 1);
    groups->addWidget(right, 1);

    auto* notes = new QHBoxLayout;
    notes->addWidget(new QLabel("Notes", this));
    notes->addWidget(txtNotes, 1);

    auto* top = new QVBoxLayout(this);
    top->addWidget(vsfgItem, 1);
    top->addLayout(groups);
    top->addLayout(notes);
    top->addLayout(ui::buttonRow({btnSave, btnExit}));
    // 11610 x 6735 twips at 15 twips to the pixel.
    setFixedSize(774, 449);

    // The disabled ID box goes last in the tab order, after Exit.
    ui::tabOrder({vsfgItem, txtCategory, txtItem, txtEmailDays, chkEmailManager, chkEmailSpecialist, chkEmailClient,
                  chkCreateIssue, txtIssueDays, cmbPriority, chkCloseIssue, txtNotes, btnSave, btnExit, txtID});

    modMain::InstallTypeAhead(cmbPriority);
    // The picker is given the form itself for its unsaved-changes members, the chosen alert's ID
    // (0 when none is chosen), and the handler that loads a newly chosen row.
    ui::connectGridPicker(vsfgItem, this, *this, [this] { return alert_.id; },
                          [this] { vsfgItem_RowColChange(); });
    connect(btnSave, &QPushButton::clicked, this, &frmAutomationServer::btnSave_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmAutomationServer::btnExit_Click);

    // Runs last, once every widget exists and is connected, because it fills the priority list and
    // the grid.
    Form_Load();
}

void frmAutomationServer::Form_Load()
{
    ferrow::WaitCursor wait;
    cmbPriority->addItems({"Low", "Medium", "High"});
    // No priority is chosen until a row is loaded; shownAlert reads an index of -1 as an empty
    // priority.
    cmbPriority->setCurrentIndex(-1);
    // markUnchanged follows whether or not the guarded load succeeded, so the form always starts
    // with nothing unsaved.
    core::runGuarded([&] { LoadAlertGrid(); return true; });
    markUnchanged();
}

// The raw texts are compared as well because shownAlert turns any non-number into none: "abc" and
// "" both read as none, so typing "abc" into an empty box would otherwise count as no change.
QStringList frmAutomationServer::dayTexts() const { return {txtEmailDays->text(), txtIssueDays->text()}; }

void frmAutomationServer::markUnchanged()
{
    unchanged_ = shownAlert();
    unchangedDays_ = dayTexts();
}

bool frmAutomationServer::hasUnsavedChanges() const
{
    return shownAlert() != unchanged_ || dayTexts() != unchangedDays_;
}

// "Vehicle - Inspection Due": the alert item as the grid shows it.
QString frmAutomationServer::unsavedChangesName() const
{
    // An ID of 0 means no row is chosen; ClearAlertFields resets alert_ to a default alert.
    if (alert_.id == 0)
        return "the alert settings";
    // Named from the alert as read, not from what is typed now.
    return QStringLiteral("the alert %1 - %2").arg(alert_.category, alert_.item);
}

void frmAutomationServer::closeEvent(QCloseEvent* e)
{
    // The base close runs only when core::mayClose returns true.
    if (core::mayClose(*this, e))
        QWidget::closeEvent(e);
}

void frmAutomationServer::InitAlertGrid()
{
    // Row 0 is the header added below, so data rows start at 1; this is why grid row r maps to
    // alerts_[r - 1].
    vsfgItem->setRows(0);
    vsfgItem->setCols(kColumnCount);
    vsfgItem->setFixedRows(1);
    QStringList header;
    for (const AlertColumn& c : kColumns)
        header << QString::fromLatin1(c.caption);
    vsfgItem->addItem(header.join('\t'));
    FormatAlertGrid();
}

void frmAutomationServer::FormatAlertGrid()
{
    for (int c = 0; c < kColumnCount; ++c) {
        vsfgItem->setColAlignment(c, Qt::AlignCenter);
        vsfgItem->setFixedAlignment(c, Qt::AlignCenter);
        vsfgItem->setColDataType(c, kColumns[c].check ? ferrow::FlexGrid::TypeBoolean : ferrow::FlexGrid::TypeText);
    }
    // Sizing comes after the cell types are set, so it covers every column from 0 through
    // kColumnCount - 1.
    vsfgItem->autoSize(0, kColumnCount - 1);
    vsfgItem->setFixedRows(1);
}

void frmAutomationServer::LoadAlertGrid()
{
    ferrow::WaitCursor wait;
    // Rebuilding is not a choice of row: the fields stay as the caller left them.
    QSignalBlocker block(vsfgItem);
    InitAlertGrid();
    // alerts_ is replaced before the rows are appended, so the list and the grid stay in step.
    alerts_ = data::alerts();
    QList<QStringList> rows;
    rows.reserve(alerts_.size());
    for (const data::Alert& a : std::as_const(alerts_)) {
        QStringList cells;
        for (const AlertColumn& c : kColumns)
            cells << c.cell(a);
        rows << cells;
    }
    vsfgItem->appendRows(rows);
    // Each row is tagged with its alert's ID, which lets save() find the same alert again after a
    // re-read.
    for (int i = 0; i < alerts_.size(); ++i)
        vsfgItem->setRowId(i + 1, alerts_.at(i).id);
    // Formatting runs again so that column widths fit the loaded cells, not just the captions.
    FormatAlertGrid();
}

void frmAutomationServer::ClearAlertFields()
{
    txtID->clear();
    txtCategory->clear();
    txtItem->clear();
    txtEmailDays->clear();
    txtIssueDays->clear();
    txtNotes->clear();
    for (QLineEdit* e : {txtCategory, txtItem, txtEmailDays, txtIssueDays, txtNotes})
        e->setMaxLength(e->property("typedLimit").toInt());
    for (QCheckBox* c : {chkEmailManager, chkEmailSpecialist, chkEmailClient, chkCreateIssue, chkCloseIssue})
        c->setChecked(false);
    cmbPriority->setCurrentIndex(-1);
    alert_ = data::Alert();
    // An empty form has nothing to save.
    markUnchanged();
}

void frmAutomationServer::vsfgItem_RowColChange()
{
    // Clearing comes first, so a click on the header or an empty choice leaves blank boxes and
    // alert_ with an ID of 0.
    ClearAlertFields();
    const int r = vsfgItem->row();
    // Row -1 (none chosen), row 0 (the header) and any row beyond the list all leave the boxes
    // empty.
    if (r < 1 || r > alerts_.size() || r >= vsfgItem->rows())
        return;
    const data::Alert& a = alerts_.at(r - 1);
    // The boxes limit what is typed, not what is stored: a longer stored text (the notes
    // column holds more than the box takes) is shown whole, so saving the row keeps it.
    auto show = [](QLineEdit* box, const QString& text) {
        // For example, notes that take 64 when typed but hold 100 stored characters get a limit of
        // 100; clearing the box restores 64.
        box->setMaxLength(qMax(box->property("typedLimit").toInt(), int(text.size())));
        box->setText(text);
    };
    txtID->setText(QString::number(a.id));
    show(txtCategory, a.category);
    show(txtItem, a.item);
    chkEmailManager->setChecked(a.emailContractManager.value_or(false));
    chkEmailSpecialist->setChecked(a.emailContractSpecialist.value_or(false));
    chkEmailClient->setChecked(a.emailClient.value_or(false));
    show(txtEmailDays, countText(a.daysInAdvance));
    chkCreateIssue->setChecked(a.createIssue.value_or(false));
    show(txtIssueDays, countText(a.createIssueDaysInAdvance));
    // The match ignores case; a stored priority that is not Low, Medium or High gives -1 and shows
    // no choice.
    cmbPriority->setCurrentIndex(cmbPriority->findText(a.issuePriority, Qt::MatchFixedString));
    chkCloseIssue->setChecked(a.autoCloseIssue.value_or(false));
    show(txtNotes, a.notes);
    alert_ = a;
    markUnchanged();
}

// For example, "  7 " gives 7 and "" gives -1 (none). "-3", "+3" and "1.5" fail the digits test,
// and a digit run too large for an int, such as "99999999999", fails in toInt.
bool frmAutomationServer::parseDayCount(const QString& text, int& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = -1;
        return true;
    }
    static const QRegularExpression digits("^[0-9]+$");
    if (!digits.match(t).hasMatch())
        return false;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok)
        return false;
    value = n;
    return true;
}

// On failure, value is left untouched and focus goes to the offending box; on success, -1 becomes
// NULL.
bool frmAutomationServer::dayCountPasses(QLineEdit* box, const QString& caption, std::optional<qint64>& value)
{
    int n = -1;
    if (!parseDayCount(box->text(), n)) {
        msgBox(caption + " must be a whole number of 0 or more, or left empty.", ferrow::vbOKOnly,
               "Required Fields");
        box->setFocus();
        return false;
    }
    value = n < 0 ? std::nullopt : std::optional<qint64>(n);
    return true;
}

// The result only matters to saveUnsavedChanges; the message boxes already tell the user why a
// save stopped.
void frmAutomationServer::btnSave_Click() { save(); }

bool frmAutomationServer::save()
{
    // The table's rows come from the database, so only an existing row can be saved.
    if (alert_.id == 0) {
        msgBox("You must select an item before making changes.", ferrow::vbOKOnly, "Required Fields");
        return false;
    }
    // shownAlert has already turned a bad count into NULL; the check below refuses it instead of
    // quietly saving none.
    data::Alert alert = shownAlert();
    // The alerting service counts days; a count it cannot read must not reach the table.
    if (!dayCountPasses(txtEmailDays, "Email Days In Advance", alert.daysInAdvance) ||
        !dayCountPasses(txtIssueDays, "Days In Advance", alert.createIssueDaysInAdvance))
        return false;
    return core::runGuarded(
        [&] {
            const db::SaveOutcome outcome = data::saveAlert(alert);
            if (outcome != db::SaveOutcome::Saved) {
                // The typing stays; the grid is read again, so choosing the row again shows it as
                // it is stored now (the other change, its version) and the next save can go in.
                ui::showNotSaved(outcome);
                // alert_ still holds the old version here; only choosing the row again picks up
                // the stored one.
                LoadAlertGrid();
                // On the row shown (none, when it was deleted), so that any other is a choice.
                int shown = -1;
                // The last row with the alert's ID wins, and shown stays -1 when the alert is
                // gone.
                for (int r = 1; r < vsfgItem->rows(); ++r)
                    if (vsfgItem->rowId(r) == alert_.id)
                        shown = r;
                // With signals blocked, setRow does not run vsfgItem_RowColChange, which would
                // clear the typing that is meant to stay.
                const QSignalBlocker block(vsfgItem);
                vsfgItem->setRow(shown);
                return false;
            }
            // Clearing comes before the re-read; LoadAlertGrid blocks the grid's signals, so no
            // row is chosen afterwards.
            ClearAlertFields();
            LoadAlertGrid();
            // The status line uses the text as saved, which may differ from the category and item
            // that were read.
            core::showStatus(QStringLiteral("Alert %1 - %2 saved.").arg(alert.category, alert.item));
            return true;
        },
        core::BusyWith::Record);
}

data::Alert frmAutomationServer::shownAlert() const
{
    // Starting from alert_ carries over its ID and anything the boxes do not show, such as its
    // version.
    data::Alert alert = alert_;
    int n = -1;
    // n is reused for both boxes; text that is empty or does not parse becomes NULL.
    alert.daysInAdvance = parseDayCount(txtEmailDays->text(), n) && n >= 0 ? std::optional<qint64>(n) : std::nullopt;
    alert.createIssueDaysInAdvance =
        parseDayCount(txtIssueDays->text(), n) && n >= 0 ? std::optional<qint64>(n) : std::nullopt;
    alert.category = txtCategory->text();
    alert.item = txtItem->text();
    alert.emailContractManager = chkEmailManager->isChecked();
    alert.emailContractSpecialist = chkEmailSpecialist->isChecked();
    alert.emailClient = chkEmailClient->isChecked();
    alert.createIssue = chkCreateIssue->isChecked();
    // An index of -1 means no priority, stored as an empty text.
    alert.issuePriority = cmbPriority->currentIndex() < 0 ? QString("") : cmbPriority->currentText();
    alert.autoCloseIssue = chkCloseIssue->isChecked();
    alert.notes = txtNotes->text();
    return alert;
}

void frmAutomationServer::btnExit_Click()
{
    // Unloads the form; the main window's frame closes with it.
    close();
}
