#include "core/admin/frmAutomationServer.h"

#include "core/Application.h"
#include "core/modMain.h"
#include "db/Database.h"
#include "db/Record.h"
#include "db/Values.h"
#include "platform/FlexGrid.h"
#include "platform/MessageBox.h"
#include "platform/Services.h"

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
const char* const kColumns[12] = {"ID",
                                  "Category",
                                  "Item",
                                  "EmailContractManager",
                                  "EmailContractSpecialist",
                                  "EmailClient",
                                  "DaysInAdvance",
                                  "CreateIssue",
                                  "CreateIssueDaysInAdvance",
                                  "IssuePriority",
                                  "AutoCloseIssue",
                                  "Notes"};
const int kCheckColumns[5] = {3, 4, 5, 7, 10};

bool isCheckColumn(int col)
{
    for (int c : kCheckColumns)
        if (c == col)
            return true;
    return false;
}

// A cell reads ticked when it says "True" or holds a number other than zero.
bool cellTicked(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare("True", Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0;
}

QString cellText(const QVariant& v, bool bit)
{
    if (v.isNull() || !v.isValid())
        return QString("");
    if (bit)
        return db::toBit(v) ? QString("True") : QString("False");
    return v.toString();
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    e->setProperty("typedLimit", maxLength);
    return e;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

} // namespace

frmAutomationServer::frmAutomationServer(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmAutomationServer");
    setWindowTitle("Automation Server Settings");

    vsfgItem = new ferrow::FlexGrid(this);
    vsfgItem->setObjectName("vsfgItem");
    vsfgItem->setSortOnHeaderClick(false);

    txtID = lineEdit(this, "txtID", 32767);
    txtID->setEnabled(false);
    txtCategory = lineEdit(this, "txtCategory", 50);
    txtItem = lineEdit(this, "txtItem", 50);
    txtEmailDays = lineEdit(this, "txtEmailDays", 50);
    chkEmailManager = checkBox(this, "chkEmailManager", "Email Contract Manager");
    chkEmailSpecialist = checkBox(this, "chkEmailSpecialist", "Email Contract Specialists");
    chkEmailClient = checkBox(this, "chkEmailClient", "Email Client");
    chkCreateIssue = checkBox(this, "chkCreateIssue", "Auto Create Issue");
    txtIssueDays = lineEdit(this, "txtIssueDays", 50);
    cmbPriority = new QComboBox(this);
    cmbPriority->setObjectName("cmbPriority");
    chkCloseIssue = checkBox(this, "chkCloseIssue", "Auto Close Issue");
    txtNotes = lineEdit(this, "txtNotes", 64);
    btnSave = new QPushButton("Save", this);
    btnSave->setObjectName("btnSave");
    btnExit = new QPushButton("Exit", this);
    btnExit->setObjectName("btnExit");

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

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);

    auto* top = new QVBoxLayout(this);
    top->addWidget(vsfgItem, 1);
    top->addLayout(groups);
    top->addLayout(notes);
    top->addLayout(buttons);
    // 11610 x 6735 twips at 15 twips to the pixel.
    setFixedSize(774, 449);

    QWidget* order[] = {vsfgItem,       txtCategory,    txtItem,       txtEmailDays, chkEmailManager,
                        chkEmailSpecialist, chkEmailClient, chkCreateIssue, txtIssueDays, cmbPriority,
                        chkCloseIssue,  txtNotes,       btnSave,       btnExit,      txtID};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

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
    db::Database& d = db::current();
    const db::Dialect& dl = d.dialect();
    QStringList cols;
    for (const char* c : kColumns)
        cols << QString::fromLatin1(c);
    QSqlQuery q = d.query(QStringLiteral("SELECT %1, RowVersion FROM AutomationServer_Alert ORDER BY %2, %3, ID")
                              .arg(cols.join(", "), dl.asc(dl.ci("Category")), dl.asc(dl.ci("Item"))));
    QList<QStringList> rows;
    QList<int> versions;
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < 12; ++c)
            cells << cellText(q.value(c), isCheckColumn(c));
        rows << cells;
        versions << q.value(12).toInt();
    }
    vsfgItem->appendRows(rows);
    for (int i = 0; i < versions.size(); ++i)
        vsfgItem->setRowData(i + 1, versions[i]);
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
    if (r < 1 || r >= vsfgItem->rows())
        return;
    auto cell = [&](int c) { return vsfgItem->textMatrix(r, c); };
    // The boxes limit what is typed, not what is stored: a longer stored text (the notes
    // column holds more than the box takes) is shown whole, so saving the row keeps it.
    auto show = [](QLineEdit* box, const QString& text) {
        box->setMaxLength(qMax(box->property("typedLimit").toInt(), int(text.size())));
        box->setText(text);
    };
    txtID->setText(cell(0));
    show(txtCategory, cell(1));
    show(txtItem, cell(2));
    chkEmailManager->setChecked(cellTicked(cell(3)));
    chkEmailSpecialist->setChecked(cellTicked(cell(4)));
    chkEmailClient->setChecked(cellTicked(cell(5)));
    show(txtEmailDays, cell(6));
    chkCreateIssue->setChecked(cellTicked(cell(7)));
    show(txtIssueDays, cell(8));
    cmbPriority->setCurrentIndex(cmbPriority->findText(cell(9), Qt::MatchFixedString));
    chkCloseIssue->setChecked(cellTicked(cell(10)));
    show(txtNotes, cell(11));
    const QVariant version = vsfgItem->rowData(r);
    loadedVersion_ = version.isValid() ? version.toInt() : -1;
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

bool frmAutomationServer::dayCountPasses(QLineEdit* box, const QString& caption, QVariant& value)
{
    int n = -1;
    if (!parseDayCount(box->text(), n)) {
        msgBox(caption + " must be a whole number of 0 or more, or left empty.", ferrow::vbOKOnly,
               "Required Fields");
        box->setFocus();
        return false;
    }
    value = n < 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(n);
    return true;
}

void frmAutomationServer::btnSave_Click()
{
    if (txtID->text().isEmpty()) {
        msgBox("You must select an item before making changes.", ferrow::vbOKOnly, "Required Fields");
        return;
    }
    // The alerting service counts days; a count it cannot read must not reach the table.
    QVariant emailDays, issueDays;
    if (!dayCountPasses(txtEmailDays, "Email Days In Advance", emailDays) ||
        !dayCountPasses(txtIssueDays, "Days In Advance", issueDays))
        return;
    auto bit = [](const QCheckBox* c) { return QVariant(c->isChecked() ? 1 : 0); };
    core::runGuarded([&] {
        const db::Fields fields = {
            {"Category", txtCategory->text()},
            {"Item", txtItem->text()},
            {"EmailContractManager", bit(chkEmailManager)},
            {"EmailContractSpecialist", bit(chkEmailSpecialist)},
            {"EmailClient", bit(chkEmailClient)},
            {"DaysInAdvance", emailDays},
            {"CreateIssue", bit(chkCreateIssue)},
            {"CreateIssueDaysInAdvance", issueDays},
            {"IssuePriority", cmbPriority->currentIndex() < 0 ? QString("") : cmbPriority->currentText()},
            {"AutoCloseIssue", bit(chkCloseIssue)},
            {"Notes", txtNotes->text()},
        };
        const db::SaveOutcome outcome = db::updateRecord(db::current(), "AutomationServer_Alert",
                                                         txtID->text().toLongLong(), loadedVersion_, fields);
        if (outcome != db::SaveOutcome::Saved) {
            msgBox(db::saveConflictMessage(outcome), ferrow::vbOKOnly, db::saveConflictTitle(),
                   ferrow::vbExclamation);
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
