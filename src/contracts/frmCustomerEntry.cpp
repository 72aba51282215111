#include "contracts/frmCustomerEntry.h"

#include "core/Application.h"
#include "core/Forms.h"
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
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const char* const kPriceFormat = "$#,##0.00";
enum PriceCol { colID = 0, colName, colDescription, colDefault, colClientPrice };

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

QComboBox* dropDown(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(false);
    return c;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption)
{
    auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// A price is read as money is typed everywhere ("12.5", "$1,250.00", "(5)"), or as a number
// in the user's locale.
bool isPrice(const QString& text, double& value)
{
    if (ferrow::readNumber(text, &value))
        return std::isfinite(value);
    bool ok = false;
    value = QLocale().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

// A state list shows the stored state, else no choice. A stored state the list lacks is added,
// so that saving the client does not quietly blank it.
void selectText(QComboBox* combo, const QString& text)
{
    if (text.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    int i = combo->findText(text, Qt::MatchExactly);
    if (i < 0) {
        combo->addItem(text);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

QString auditText(const QVariant& by, const QVariant& when)
{
    return db::toText(by) + " - " + db::formatDbDate(when);
}

} // namespace

frmCustomerEntry::frmCustomerEntry(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmCustomerEntry");
    setWindowTitle("Client Entry/Edit");
    buildUi();
    Form_Load();
}

frmCustomerEntry::~frmCustomerEntry() = default;

void frmCustomerEntry::setViewOnly(bool viewOnly) { viewOnly_ = viewOnly; }

void frmCustomerEntry::buildUi()
{
    auto* top = new QVBoxLayout(this);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(new QLabel("Select Customer", this));
    cmbCustomer = dropDown(this, "cmbCustomer");
    pickerRow->addWidget(cmbCustomer, 1);
    top->addLayout(pickerRow);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");
    top->addWidget(SSTab1, 1);

    // --- "Contract Info": the client on the left, its two contact persons on the right ---
    auto* info = new QWidget;
    info->setObjectName("Contract Info");
    auto* infoLayout = new QHBoxLayout(info);

    auto* left = new QFormLayout;
    txtID = lineEdit(info, "txtID", 20);
    txtID->setEnabled(false);
    left->addRow("ID", txtID);
    txtName = lineEdit(info, "txtName", 100);
    left->addRow("Name", txtName);
    txtAddress1 = lineEdit(info, "txtAddress1", 50);
    left->addRow("Address 1", txtAddress1);
    txtAddress2 = lineEdit(info, "txtAddress2", 50);
    left->addRow("Address 2", txtAddress2);
    txtCity = lineEdit(info, "txtCity", 50);
    left->addRow("City", txtCity);
    cmbState = dropDown(info, "cmbState");
    txtZip = lineEdit(info, "txtZip", 50);
    auto* stateZip = new QHBoxLayout;
    stateZip->addWidget(cmbState, 1);
    stateZip->addWidget(txtZip, 1);
    left->addRow("State/Zip", stateZip);
    txtPhone1 = lineEdit(info, "txtPhone1", 50);
    left->addRow("Phone 1", txtPhone1);
    txtPhone2 = lineEdit(info, "txtPhone2", 50);
    left->addRow("Phone 2", txtPhone2);
    txtFax = lineEdit(info, "txtFax", 50);
    left->addRow("Fax", txtFax);
    txtEmail = lineEdit(info, "txtEmail", 50);
    left->addRow("Email", txtEmail);
    txtWebsite = lineEdit(info, "txtWebsite", 100);
    left->addRow("Website", txtWebsite);
    txtDOT = lineEdit(info, "txtDOT", 100);
    left->addRow("DOT Number", txtDOT);
    cmbType = dropDown(info, "cmbType");
    left->addRow("Type", cmbType);
    auto* flags = new QGridLayout;
    chkIfta = checkBox(info, "chkIfta", "IFTA Applicable");
    chkPassenger = checkBox(info, "chkPassenger", "Passenger Carrier");
    chkHasmat = checkBox(info, "chkHasmat", "HAZMAT");
    chkInactive = checkBox(info, "chkInactive", "Inactive");
    flags->addWidget(chkIfta, 0, 0);
    flags->addWidget(chkPassenger, 0, 1);
    flags->addWidget(chkHasmat, 1, 0);
    flags->addWidget(chkInactive, 1, 1);
    left->addRow(QString(), flags);
    txtNotes = new QPlainTextEdit(info);
    txtNotes->setObjectName("txtNotes");
    left->addRow("Notes", txtNotes);
    infoLayout->addLayout(left, 1);

    auto* right = new QFormLayout;
    auto contactBlock = [&](ContactBoxes& c, int n, const char* caption) {
        const QString p = QStringLiteral("txtContact%1").arg(n);
        auto edit = [&](const QString& suffix, int maxLength) {
            auto* e = lineEdit(info, (p + suffix).toLatin1().constData(), maxLength);
            return e;
        };
        c.name = edit("", 100);
        right->addRow(caption, c.name);
        c.phone1 = edit("Phone1", 50);
        right->addRow("Phone 1", c.phone1);
        c.phone2 = edit("Phone2", 50);
        right->addRow("Phone 2", c.phone2);
        c.fax = edit("Fax", 50);
        right->addRow("Fax", c.fax);
        c.email = edit("Email", 100);
        right->addRow("E-Mail", c.email);
        c.address = edit("Address", 50);
        right->addRow("Address", c.address);
        c.city = edit("City", 50);
        right->addRow("City", c.city);
        c.state = dropDown(info, QStringLiteral("cmbContact%1State").arg(n).toLatin1().constData());
        c.zip = edit("Zip", 50);
        auto* row = new QHBoxLayout;
        row->addWidget(c.state, 1);
        row->addWidget(c.zip, 1);
        right->addRow("State/Zip", row);
    };
    contactBlock(contact1_, 1, "Primary Contact");
    contactBlock(contact2_, 2, "Secondary Contact");
    // Who saved the client is stored text: shown as it is, never read as markup.
    lblEntered = new QLabel(info);
    lblEntered->setObjectName("lblEntered");
    lblEntered->setFrameShape(QFrame::Box);
    lblEntered->setTextFormat(Qt::PlainText);
    right->addRow("Entered", lblEntered);
    lblEdited = new QLabel(info);
    lblEdited->setObjectName("lblEdited");
    lblEdited->setFrameShape(QFrame::Box);
    lblEdited->setTextFormat(Qt::PlainText);
    right->addRow("Edited", lblEdited);
    infoLayout->addLayout(right, 1);
    SSTab1->addTab(info, "Contract Info");

    // --- "Pricing": one row per contact task type, only the client's price is typed ---
    auto* pricing = new QWidget;
    pricing->setObjectName("Pricing");
    auto* pricingLayout = new QVBoxLayout(pricing);
    vsfgPrice = new ferrow::FlexGrid(pricing);
    vsfgPrice->setObjectName("vsfgPrice");
    vsfgPrice->setSortOnHeaderClick(false);
    pricingLayout->addWidget(vsfgPrice);
    SSTab1->addTab(pricing, "Pricing");

    auto* buttons = new QHBoxLayout;
    btnDocuments = button(this, "btnDocuments", "Docs");
    btnNew = button(this, "btnNew", "New");
    btnSave = button(this, "btnSave", "Save");
    btnExit = button(this, "btnExit", "Exit");
    buttons->addStretch(1);
    for (QPushButton* b : {btnDocuments, btnNew, btnSave, btnExit})
        buttons->addWidget(b);
    buttons->addStretch(1);
    top->addLayout(buttons);

    setTabOrder(cmbCustomer, SSTab1);
    resize(687, 640); // the designed client area

    for (QComboBox* c : {cmbCustomer, cmbState, cmbType, contact1_.state, contact2_.state})
        modMain::InstallTypeAhead(c);

    connect(cmbCustomer, &QComboBox::currentIndexChanged, this, &frmCustomerEntry::cmbCustomer_Click);
    connect(btnNew, &QPushButton::clicked, this, &frmCustomerEntry::btnNew_Click);
    connect(btnSave, &QPushButton::clicked, this, &frmCustomerEntry::btnSave_Click);
    connect(btnDocuments, &QPushButton::clicked, this, &frmCustomerEntry::btnDocuments_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmCustomerEntry::btnExit_Click);
    connect(vsfgPrice, &ferrow::FlexGrid::BeforeEdit, this, &frmCustomerEntry::vsfgPrice_BeforeEdit);
}

void frmCustomerEntry::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (loaded_)
        return;
    loaded_ = true;
    forms::placeAt(this, QPoint(0, 0));
    cmbCustomer->setFocus();
}

// --- lists -------------------------------------------------------------------------------

void frmCustomerEntry::Form_Load() { FillCustomerCombos(); }

void frmCustomerEntry::FillCustomerCombos()
{
    ferrow::WaitCursor wait;
    auto& database = db::current();
    const db::Dialect& d = database.dialect();

    // Refilling is not a choice: the picker's change handling must not run for it.
    const QSignalBlocker block(cmbCustomer);
    modMain::FillStates({cmbState, contact1_.state, contact2_.state});

    modMain::FillLookup(cmbCustomer, "SELECT ID, Name FROM Customer ORDER BY " + d.ci("Name") + ", ID");
    cmbCustomer->setCurrentIndex(-1);
    modMain::FillLookup(cmbType, "SELECT ID, Name FROM CustomerType ORDER BY " + d.ci("Name") + ", ID");
    cmbType->setCurrentIndex(-1);
}

qint64 frmCustomerEntry::pickedCustomerID() const
{
    return cmbCustomer->currentIndex() < 0 ? 0 : modMain::LookupID(cmbCustomer);
}

// --- showing a client ----------------------------------------------------------------------

void frmCustomerEntry::ClearCustomerFields()
{
    txtID->clear();
    for (QLineEdit* e : {txtName, txtAddress1, txtAddress2, txtCity, txtZip, txtPhone1, txtPhone2, txtFax,
                         txtEmail, txtWebsite, txtDOT})
        e->clear();
    txtNotes->clear();
    for (const ContactBoxes* c : {&contact1_, &contact2_}) {
        for (QLineEdit* e : {c->name, c->phone1, c->phone2, c->fax, c->email, c->address, c->city, c->zip})
            e->clear();
        c->state->setCurrentIndex(-1);
    }
    cmbState->setCurrentIndex(-1);
    cmbType->setCurrentIndex(-1);
    for (QCheckBox* c : {chkIfta, chkPassenger, chkHasmat, chkInactive})
        c->setChecked(false);
    lblEntered->clear();
    lblEdited->clear();
    loadedVersion_ = -1;
    FillPricingGrid();
}

void frmCustomerEntry::cmbCustomer_Click() { LoadCustomer(); }

void frmCustomerEntry::LoadCustomer()
{
    // The choice is read by index, not by its text, so a client whose name is empty can
    // still be opened and given a name.
    if (cmbCustomer->currentIndex() < 0) {
        ClearCustomerFields();
        return;
    }
    const qint64 id = pickedCustomerID();
    QSqlQuery q = db::current().query("SELECT * FROM Customer WHERE ID = ?", {id});
    if (!q.next()) {
        ClearCustomerFields();
        return;
    }
    // Until the client and its prices are all on screen no save may write it: a load cut short
    // by a database failure would otherwise store a half-shown client or drop its prices.
    loadedVersion_ = -1;
    auto text = [&](const char* column) { return db::toText(q.value(column)); };
    txtID->setText(text("ID"));
    txtName->setText(text("Name"));
    txtAddress1->setText(text("Address1"));
    txtAddress2->setText(text("Address2"));
    txtCity->setText(text("City"));
    selectText(cmbState, text("State"));
    txtZip->setText(text("Zip"));
    txtPhone1->setText(text("Phone1"));
    txtPhone2->setText(text("Phone2"));
    txtFax->setText(text("Fax"));
    txtEmail->setText(text("Email"));
    txtWebsite->setText(text("Website"));
    txtDOT->setText(text("DOTNumber"));
    if (!modMain::SelectLookupID(cmbType, db::toId(q.value("TypeID"))))
        cmbType->setCurrentIndex(-1);
    chkIfta->setChecked(db::toBit(q.value("IFTAApplicable")));
    chkHasmat->setChecked(db::toBit(q.value("HASMAT")));
    chkPassenger->setChecked(db::toBit(q.value("PassengerCarrier")));
    chkInactive->setChecked(db::toBit(q.value("InActive")));
    txtNotes->setPlainText(text("Notes"));
    const struct {
        const ContactBoxes* boxes;
        const char* prefix;
    } contacts[] = {{&contact1_, "PrimaryContact"}, {&contact2_, "SecondaryContact"}};
    for (const auto& c : contacts) {
        auto col = [&](const char* suffix) { return db::toText(q.value(QLatin1String(c.prefix) + suffix)); };
        c.boxes->name->setText(col(""));
        c.boxes->phone1->setText(col("Phone1"));
        c.boxes->phone2->setText(col("Phone2"));
        c.boxes->fax->setText(col("Fax"));
        c.boxes->email->setText(col("Email"));
        c.boxes->address->setText(col("Address"));
        c.boxes->city->setText(col("City"));
        selectText(c.boxes->state, col("State"));
        c.boxes->zip->setText(col("Zip"));
    }
    lblEntered->setText(auditText(q.value("EnteredBy"), q.value("EnteredDate")));
    lblEdited->setText(auditText(q.value("EditedBy"), q.value("EditedDate")));
    const int version = q.value("RowVersion").toInt();
    FillPricingGrid();
    loadedVersion_ = version;
}

void frmCustomerEntry::FillPricingGrid()
{
    vsfgPrice->setFixedRows(1);
    vsfgPrice->setRows(0);
    vsfgPrice->setCols(5);
    vsfgPrice->addItem("ID\tName\tDescription\tDefault Price\tClient Price");

    // With no client chosen the join matches nothing: every task type, no client price.
    QSqlQuery q = db::current().query(
        "SELECT CTT.ID, CTT.Name, CTT.Description, CTT.BillableAmount, CP.Price "
        "FROM ContactTaskType CTT LEFT JOIN "
        "(SELECT TaskID, Price FROM CustomerPricing WHERE CustomerID = ?) CP ON CTT.ID = CP.TaskID "
        "ORDER BY " + db::current().dialect().ci("CTT.Name") + ", CTT.ID",
        {pickedCustomerID()});
    QList<QStringList> rows;
    while (q.next())
        rows.append({db::toText(q.value(0)), db::toText(q.value(1)), db::toText(q.value(2)),
                     db::toText(q.value(3)), db::toText(q.value(4))});
    vsfgPrice->appendRows(rows);

    for (int c = 0; c < 5; ++c) {
        vsfgPrice->setColAlignment(c, Qt::AlignCenter);
        vsfgPrice->setFixedAlignment(c, Qt::AlignCenter);
    }
    vsfgPrice->setColFormat(colDefault, kPriceFormat);
    vsfgPrice->setColFormat(colClientPrice, kPriceFormat);
    vsfgPrice->setColEditable(colClientPrice, true);
    vsfgPrice->autoSize(0, 4);
}

void frmCustomerEntry::vsfgPrice_BeforeEdit(int row, int col, bool& cancel)
{
    if (!(row >= 1 && col == colClientPrice))
        cancel = true;
}

// --- commands ------------------------------------------------------------------------------

void frmCustomerEntry::btnNew_Click()
{
    cmbCustomer->setCurrentIndex(-1);
    txtID->clear();
    ClearCustomerFields();
    txtName->setFocus();
}

void frmCustomerEntry::btnSave_Click()
{
    if (viewOnly_ || !modMain::HasPermission("Client Entry/Edit")) {
        ferrow::msgBox("You do not have permission to save this record.", ferrow::vbOKOnly, "Invalid Permission",
                       ferrow::vbExclamation);
        return;
    }
    // A name of blanks alone is no name: stored trimmed it would be an empty entry that the
    // picker could not tell apart.
    if (txtName->text().trimmed().isEmpty() || cmbType->currentIndex() < 0) {
        ferrow::msgBox("Customer Name and Type are required before saving.", ferrow::vbOKOnly, "Required Fields");
        return;
    }
    if (!saveCustomer())
        return;
    cmbCustomer->setCurrentIndex(-1);
    ClearCustomerFields();
    FillCustomerCombos();
}

bool frmCustomerEntry::saveCustomer()
{
    // Every price is checked before anything is written, so a typing slip never drops a price.
    struct Price {
        qint64 taskId;
        double price;
    };
    QList<Price> prices;
    for (int r = 1; r < vsfgPrice->rows(); ++r) {
        const QString text = vsfgPrice->textMatrix(r, colClientPrice);
        if (text.trimmed().isEmpty())
            continue;
        double value = 0;
        if (!isPrice(text, value)) {
            ferrow::msgBox(QStringLiteral("The client price for \"%1\" is not a number: \"%2\". "
                                          "Type a number, or leave it empty to use the default price.")
                               .arg(vsfgPrice->textMatrix(r, colName), text),
                           ferrow::vbOKOnly, "Invalid Price", ferrow::vbExclamation);
            SSTab1->setCurrentIndex(1);
            vsfgPrice->setRow(r);
            vsfgPrice->setCol(colClientPrice);
            return false;
        }
        prices.append({vsfgPrice->textMatrix(r, colID).toLongLong(), value});
    }

    const QDateTime now = ferrow::clock().now();
    db::Fields fields = {
        {"EditedDate", now},
        {"EditedBy", modMain::UserName},
        {"Name", txtName->text().trimmed()},
        {"Address1", txtAddress1->text()},
        {"Address2", txtAddress2->text()},
        {"City", txtCity->text()},
        {"State", cmbState->currentText()},
        {"Zip", txtZip->text()},
        {"Phone1", txtPhone1->text()},
        {"Phone2", txtPhone2->text()},
        {"Fax", txtFax->text()},
        {"Email", txtEmail->text()},
        {"Website", txtWebsite->text()},
        {"DOTNumber", txtDOT->text()},
        {"TypeID", modMain::LookupID(cmbType)},
        {"IFTAApplicable", chkIfta->isChecked() ? 1 : 0},
        {"HASMAT", chkHasmat->isChecked() ? 1 : 0},
        {"PassengerCarrier", chkPassenger->isChecked() ? 1 : 0},
        {"InActive", chkInactive->isChecked() ? 1 : 0},
        {"Notes", txtNotes->toPlainText()},
    };
    const struct {
        const ContactBoxes* boxes;
        QString prefix;
    } contacts[] = {{&contact1_, "PrimaryContact"}, {&contact2_, "SecondaryContact"}};
    for (const auto& c : contacts) {
        fields.append({c.prefix, c.boxes->name->text()});
        fields.append({c.prefix + "Phone1", c.boxes->phone1->text()});
        fields.append({c.prefix + "Phone2", c.boxes->phone2->text()});
        fields.append({c.prefix + "Fax", c.boxes->fax->text()});
        fields.append({c.prefix + "Email", c.boxes->email->text()});
        fields.append({c.prefix + "Address", c.boxes->address->text()});
        fields.append({c.prefix + "City", c.boxes->city->text()});
        fields.append({c.prefix + "State", c.boxes->state->currentText()});
        fields.append({c.prefix + "Zip", c.boxes->zip->text()});
    }

    auto& database = db::current();
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    qint64 id = txtID->text().toLongLong();
    try {
        ferrow::WaitCursor wait;
        db::Transaction tx(database);
        if (!txtID->text().isEmpty()) {
            outcome = db::updateRecord(database, "Customer", id, loadedVersion_, fields);
        } else {
            fields.prepend({"EnteredBy", modMain::UserName});
            fields.prepend({"EnteredDate", now});
            id = db::insertRecord(database, "Customer", fields);
        }
        if (outcome == db::SaveOutcome::Saved) {
            // The client's prices are its grid as it stands now: old rows go, one row per price.
            database.exec("DELETE FROM CustomerPricing WHERE CustomerID = ?", {id});
            QList<QVariantList> rows;
            for (const Price& p : prices)
                rows.append({id, p.taskId, p.price});
            if (!rows.isEmpty())
                database.execBatch("INSERT INTO CustomerPricing (CustomerID, TaskID, Price) VALUES (?, ?, ?)",
                                   rows);
            tx.commit();
        }
    } catch (const db::DbError& e) {
        core::reportUnexpectedError("The client could not be saved; nothing was written.\n\n" + e.message());
        return false;
    }
    if (outcome != db::SaveOutcome::Saved) {
        // Another copy changed or removed this client since it was shown: keep the user's
        // typing on screen and write nothing over the other change.
        ferrow::msgBox(db::saveConflictMessage(outcome), ferrow::vbOKOnly, db::saveConflictTitle(),
                       ferrow::vbExclamation);
        return false;
    }
    txtID->setText(QString::number(id));
    return true;
}

void frmCustomerEntry::btnDocuments_Click()
{
    if (!modMain::HasPermission("Document Manager")) {
        modMain::ShowNoViewPermission();
        return;
    }
    // The document manager comes with its own subsystem; until it is there, Docs does nothing.
    if (!forms::isRegistered("frmDocManager"))
        return;
    QWidget* manager = forms::loadByName("frmDocManager");
    if (!manager)
        return;
    if (QMdiSubWindow* frame = forms::frameOf(manager))
        frame->showNormal();
    else
        manager->showNormal();
    QMetaObject::invokeMethod(manager, "SetType", Q_ARG(QString, QStringLiteral("Customer")));
    if (cmbCustomer->currentIndex() >= 0)
        QMetaObject::invokeMethod(manager, "SetID", Q_ARG(QString, QString::number(pickedCustomerID())));
}

void frmCustomerEntry::btnExit_Click() { close(); }
