#include "core/admin/frmAutomationServer.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/modMain.h"
#include "grid/FlexGrid.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"

#include <QCheckBox>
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

const char* const kHeaders[12] = {"ID",
                                  "Category",
                                  "Item",
                                  "Email Contract Manager",
                                  "Email Contract Specialist",
                                  "Email Client",
                                  "Email Days In Advance",
                                  "Create Issue",
                                  "Create Issue Days In Advance",
                                  "Issue Priority",
                                  "Auto Close Issue",
                                  "Notes"};
const int kCheckColumns[5] = {3, 4, 5, 7, 10};

bool isCheckColumn(int col)
{
    for (int c : kCheckColumns)
        if (c == col)
            return true;
    return false;
}

// A grid cell of a switch: empty for NULL.
QString bitText(const std::optional<bool>& b) { return b ? (*b ? QString("True") : QString("False")) : QString(""); }

QString countText(const std::optional<qint64>& n) { return n ? QString::number(*n) : QString(""); }

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = ui::lineEdit(name, maxLength, parent);
    e->setProperty("typedLimit", maxLength);
    return e;
}

} // namespace

frmAutomationServer::frmAutomationServer(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmAutomationServer");
    setWindowTitle("Automation Server Settings");

    vsfgItem = ui::named(new ferrow::FlexGrid(this), "vsfgItem");
    vsfgItem->setSortOnHeaderClick(false);

    txtID = lineEdit(this, "txtID", 32767);
    txtID->setEnabled(false);
    txtCategory = lineEdit(this, "txtCategory", 50);
    txtItem = lineEdit(this, "txtItem", 50);
    txtEmailDays = lineEdit(this, "txtEmailDays", 50);
    chkEmailManager = ui::checkBox("chkEmailManager", "Email Contract Manager", this);
    chkEmailSpecialist = ui::checkBox("chkEmailSpecialist", "Email Contract Specialists", this);
    chkEmailClient = ui::checkBox("chkEmailClient", "Email Client", this);
    chkCreateIssue = ui::checkBox("chkCreateIssue", "Auto Create Issue", this);
    txtIssueDays = lineEdit(this, "txtIssueDays", 50);
    cmbPriority = ui::named(new QComboBox(this), "cmbPriority");
    chkCloseIssue = ui::checkBox("chkCloseIssue", "Auto Close Issue", this);
    txtNotes = lineEdit(this, "txtNotes", 64);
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

    ui::tabOrder({vsfgItem, txtCategory, txtItem, txtEmailDays, chkEmailManager, chkEmailSpecialist, chkEmailClient,
                  chkCreateIssue, txtIssueDays, cmbPriority, chkCloseIssue, txtNotes, btnSave, btnExit, txtID});

    modMain::InstallTypeAhead(cmbPriority);
    connect(vsfgItem, &ferrow::FlexGrid::RowColChange, this, &frmAutomationServer::vsfgItem_RowColChange);
    connect(btnSave, &QPushButton::clicked, this, &frmAutomationServer::btnSave_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmAutomationServer::btnExit_Click);

    Form_Load();
}

void frmAutomationServer::Form_Load()
{
    ferrow::WaitCursor wait;
    cmbPriority->addItems({"Low", "Medium", "High"});
    cmbPriority->setCurrentIndex(-1);
    core::runGuarded([&] { LoadAlertGrid(); return true; });
}

void frmAutomationServer::InitAlertGrid()
{
    vsfgItem->setRows(0);
    vsfgItem->setCols(12);
    vsfgItem->setFixedRows(1);
    QStringList header;
    for (const char* h : kHeaders)
        header << QString::fromLatin1(h);
    vsfgItem->addItem(header.join('\t'));
    FormatAlertGrid();
}

void frmAutomationServer::FormatAlertGrid()
{
    for (int c = 0; c < 12; ++c) {
        vsfgItem->setColAlignment(c, Qt::AlignCenter);
        vsfgItem->setFixedAlignment(c, Qt::AlignCenter);
        vsfgItem->setColDataType(c, isCheckColumn(c) ? ferrow::FlexGrid::TypeBoolean : ferrow::FlexGrid::TypeText);
    }
    vsfgItem->autoSize(0, 11);
    vsfgItem->setFixedRows(1);
}

void frmAutomationServer::LoadAlertGrid()
{
    ferrow::WaitCursor wait;
    // Rebuilding is not a choice of row: the fields stay as the caller left them.
    QSignalBlocker block(vsfgItem);
    InitAlertGrid();
    alerts_ = data::alerts();
    QList<QStringList> rows;
    rows.reserve(alerts_.size());
    for (const data::Alert& a : alerts_)
        rows << QStringList{QString::number(a.id),
                            a.category,
                            a.item,
                            bitText(a.emailContractManager),
                            bitText(a.emailContractSpecialist),
                            bitText(a.emailClient),
                            countText(a.daysInAdvance),
                            bitText(a.createIssue),
                            countText(a.createIssueDaysInAdvance),
                            a.issuePriority,
                            bitText(a.autoCloseIssue),
                            a.notes};
    vsfgItem->appendRows(rows);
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
    loadedVersion_ = -1;
}

void frmAutomationServer::vsfgItem_RowColChange()
{
    ClearAlertFields();
    const int r = vsfgItem->row();
    if (r < 1 || r > alerts_.size() || r >= vsfgItem->rows())
        return;
    const data::Alert& a = alerts_.at(r - 1);
    // The boxes limit what is typed, not what is stored: a longer stored text (the notes
    // column holds more than the box takes) is shown whole, so saving the row keeps it.
    auto show = [](QLineEdit* box, const QString& text) {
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
    cmbPriority->setCurrentIndex(cmbPriority->findText(a.issuePriority, Qt::MatchFixedString));
    chkCloseIssue->setChecked(a.autoCloseIssue.value_or(false));
    show(txtNotes, a.notes);
    loadedVersion_ = a.rowVersion;
}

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

void frmAutomationServer::btnSave_Click()
{
    if (txtID->text().isEmpty()) {
        msgBox("You must select an item before making changes.", ferrow::vbOKOnly, "Required Fields");
        return;
    }
    data::Alert alert;
    // The alerting service counts days; a count it cannot read must not reach the table.
    if (!dayCountPasses(txtEmailDays, "Email Days In Advance", alert.daysInAdvance) ||
        !dayCountPasses(txtIssueDays, "Days In Advance", alert.createIssueDaysInAdvance))
        return;
    alert.id = txtID->text().toLongLong();
    alert.rowVersion = loadedVersion_;
    alert.category = txtCategory->text();
    alert.item = txtItem->text();
    alert.emailContractManager = chkEmailManager->isChecked();
    alert.emailContractSpecialist = chkEmailSpecialist->isChecked();
    alert.emailClient = chkEmailClient->isChecked();
    alert.createIssue = chkCreateIssue->isChecked();
    alert.issuePriority = cmbPriority->currentIndex() < 0 ? QString("") : cmbPriority->currentText();
    alert.autoCloseIssue = chkCloseIssue->isChecked();
    alert.notes = txtNotes->text();
    core::runGuarded([&] {
        const db::SaveOutcome outcome = data::saveAlert(alert);
        if (outcome != db::SaveOutcome::Saved) {
            ui::showNotSaved(outcome);
            return false;
        }
        ClearAlertFields();
        LoadAlertGrid();
        return true;
    });
}

void frmAutomationServer::btnExit_Click()
{
    // Unloads the form; the main window's frame closes with it.
    close();
}
