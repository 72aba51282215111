/*
 * The client editor. A picker chooses a client, whose details fill the "Contract Info" tab and
 * whose per-task prices fill the "Pricing" grid. buildUi lays out and wires the controls, and
 * Form_Load fills the lists. Each choice runs LoadCustomer, which shows the client and takes a
 * snapshot through markUnchanged. Saving checks permission, the name and type, and every typed
 * price before saveCustomer writes the client and its prices in one call; the form is then cleared
 * and the picker refilled. hasUnsavedChanges compares the screen with the snapshot, so a new
 * choice, New and closing can ask before edits are dropped.
 */
#include "contracts/frmCustomerEntry.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/Forms.h"
#include "core/Interfaces.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "data/Clients.h"
#include "db/Values.h"
#include "grid/FlexGrid.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The display format both price columns share.
const char* const kPriceFormat = "$#,##0.00";
// Column positions of the pricing grid, in the order of the header text FillPricingGrid writes;
// colCount is how many there are.
enum PriceCol { colID = 0, colName, colDescription, colDefault, colClientPrice, colCount };

// A price is read as money is typed everywhere ("12.5", "$1,250.00", "(5)"); "12,50" is no
// price (a comma only groups thousands), nor is an amount of a billion or more.
bool isPrice(const QString& text, double& value) { return ferrow::readAmount(text, &value); }

// A stored price as the grid shows it; none as empty text.
QString priceText(const std::optional<double>& price) { return price ? QVariant(*price).toString() : QString(""); }

} // namespace

// The controls must exist before Form_Load fills their lists, so buildUi runs first.
frmCustomerEntry::frmCustomerEntry(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmCustomerEntry");
    setWindowTitle("Client Entry/Edit");
    buildUi();
    Form_Load();
}

frmCustomerEntry::~frmCustomerEntry() = default;

// A view-only window refuses to save and never reports unsaved changes, so closing it never asks.
void frmCustomerEntry::setViewOnly(bool viewOnly) { viewOnly_ = viewOnly; }

// Creates every control with its object name, lays out the two tabs and the button row, and
// connects the picker, the buttons and the price grid's edit check.
void frmCustomerEntry::buildUi()
{
    auto* top = new QVBoxLayout(this);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(new QLabel("Select Customer", this));
    cmbCustomer = ui::dropDown("cmbCustomer", this);
    // A long client name must not widen the whole window.
    cmbCustomer->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbCustomer->setMinimumContentsLength(30);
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
    txtID = ui::lineEdit("txtID", 20, info);
    txtID->setEnabled(false);
    left->addRow("ID", txtID);
    txtName = ui::lineEdit("txtName", 100, info);
    left->addRow("Name", txtName);
    txtAddress1 = ui::lineEdit("txtAddress1", 50, info);
    left->addRow("Address 1", txtAddress1);
    txtAddress2 = ui::lineEdit("txtAddress2", 50, info);
    left->addRow("Address 2", txtAddress2);
    txtCity = ui::lineEdit("txtCity", 50, info);
    left->addRow("City", txtCity);
    cmbState = ui::dropDown("cmbState", info);
    txtZip = ui::lineEdit("txtZip", 50, info);
    auto* stateZip = new QHBoxLayout;
    stateZip->addWidget(cmbState, 1);
    stateZip->addWidget(txtZip, 1);
    left->addRow("State/Zip", stateZip);
    txtPhone1 = ui::lineEdit("txtPhone1", 50, info);
    left->addRow("Phone 1", txtPhone1);
    txtPhone2 = ui::lineEdit("txtPhone2", 50, info);
    left->addRow("Phone 2", txtPhone2);
    txtFax = ui::lineEdit("txtFax", 50, info);
    left->addRow("Fax", txtFax);
    txtEmail = ui::lineEdit("txtEmail", 50, info);
    left->addRow("Email", txtEmail);
    txtWebsite = ui::lineEdit("txtWebsite", 100, info);
    left->addRow("Website", txtWebsite);
    txtDOT = ui::lineEdit("txtDOT", 100, info);
    left->addRow("DOT Number", txtDOT);
    cmbType = ui::dropDown("cmbType", info);
    left->addRow("Type", cmbType);
    auto* flags = new QGridLayout;
    chkIfta = ui::checkBox("chkIfta", "IFTA Applicable", info);
    chkPassenger = ui::checkBox("chkPassenger", "Passenger Carrier", info);
    chkHasmat = ui::checkBox("chkHasmat", "HAZMAT", info);
    chkInactive = ui::checkBox("chkInactive", "Inactive", info);
    flags->addWidget(chkIfta, 0, 0);
    flags->addWidget(chkPassenger, 0, 1);
    flags->addWidget(chkHasmat, 1, 0);
    flags->addWidget(chkInactive, 1, 1);
    left->addRow(QString(), flags);
    txtNotes = ui::memo("txtNotes", info);
    left->addRow("Notes", txtNotes);
    infoLayout->addLayout(left, 1);

    auto* right = new QFormLayout;
    contact1_.build(right, 1, "Primary Contact", QString(), 1);
    contact2_.build(right, 2, "Secondary Contact", QString(), 1);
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
    btnDocuments = ui::button("btnDocuments", "Docs", this);
    btnNew = ui::button("btnNew", "New", this);
    btnSave = ui::button("btnSave", "Save", this);
    btnExit = ui::button("btnExit", "Exit", this);
    buttons->addStretch(1);
    for (QPushButton* b : {btnDocuments, btnNew, btnSave, btnExit})
        buttons->addWidget(b);
    buttons->addStretch(1);
    top->addLayout(buttons);

    setTabOrder(cmbCustomer, SSTab1);
    resize(687, 640); // the designed client area

    for (QComboBox* c : {cmbCustomer, cmbState, cmbType})
        modMain::InstallTypeAhead(c);

    // A choice in the picker goes through cmbCustomer_Click, which may refuse to leave a client
    // with unsaved edits.
    ui::connectPicker(cmbCustomer, this, [this] { cmbCustomer_Click(); });
    connect(btnNew, &QPushButton::clicked, this, &frmCustomerEntry::btnNew_Click);
    connect(btnSave, &QPushButton::clicked, this, &frmCustomerEntry::btnSave_Click);
    connect(btnDocuments, &QPushButton::clicked, this, &frmCustomerEntry::btnDocuments_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmCustomerEntry::btnExit_Click);
    connect(vsfgPrice, &ferrow::FlexGrid::BeforeEdit, this, &frmCustomerEntry::vsfgPrice_BeforeEdit);
}

// Placement and focus happen on the first showing only; loaded_ keeps later show events from
// moving the window again.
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

void frmCustomerEntry::Form_Load()
{
    // The snapshot is taken after the lists are filled, so the empty form is the baseline and
    // counts as unchanged.
    FillCustomerCombos();
    markUnchanged();
}

void frmCustomerEntry::FillCustomerCombos()
{
    ferrow::WaitCursor wait;
    // Refilling is not a choice: the picker's change handling must not run for it.
    const QSignalBlocker block(cmbCustomer);
    modMain::FillStates({cmbState, contact1_.state, contact2_.state});
    modMain::FillLookup(cmbCustomer, data::clients());
    modMain::FillLookup(cmbType, data::customerTypes());
}

// Returns 0 when nothing is picked; FillPricingGrid passes that on to list every task type with no
// client price.
qint64 frmCustomerEntry::pickedCustomerID() const
{
    return cmbCustomer->currentIndex() < 0 ? 0 : modMain::LookupID(cmbCustomer);
}

// --- showing a client ----------------------------------------------------------------------

void frmCustomerEntry::ClearCustomerFields()
{
    // stored_ is reset along with the fields, so shownClient afterwards builds on a blank client
    // and not on the previous one.
    stored_ = data::Client();
    txtID->clear();
    for (QLineEdit* e : {txtName, txtAddress1, txtAddress2, txtCity, txtZip, txtPhone1, txtPhone2, txtFax,
                         txtEmail, txtWebsite, txtDOT})
        e->clear();
    txtNotes->clear();
    contact1_.clear();
    contact2_.clear();
    cmbState->setCurrentIndex(-1);
    cmbType->setCurrentIndex(-1);
    for (QCheckBox* c : {chkIfta, chkPassenger, chkHasmat, chkInactive})
        c->setChecked(false);
    lblEntered->clear();
    lblEdited->clear();
    // The grid is rebuilt for whatever the picker names at this moment.
    FillPricingGrid();
    // Taken last, so the cleared form and grid become the baseline for hasUnsavedChanges.
    markUnchanged();
}

void frmCustomerEntry::cmbCustomer_Click()
{
    // Gets stored_.id as well as the picker and the window; only when it allows the move is the
    // chosen client loaded.
    if (ui::mayLeaveForChoice(cmbCustomer, *this, stored_.id))
        LoadCustomer();
}

void frmCustomerEntry::LoadCustomer()
{
    // The choice is read by index, not by its text, so a client whose name is empty can
    // still be opened and given a name.
    if (cmbCustomer->currentIndex() < 0) {
        ClearCustomerFields();
        return;
    }
    const std::optional<data::Client> client = data::loadClient(pickedCustomerID());
    if (!client) {
        ClearCustomerFields();
        return;
    }
    // Until the client and its prices are all on screen no save may write it: a load cut short
    // by a database failure would otherwise store a half-shown client or drop its prices.
    stored_ = *client;
    stored_.rowVersion = -1;
    const data::Client& c = *client;
    txtID->setText(QString::number(c.id));
    txtName->setText(c.name);
    txtAddress1->setText(c.address.address1);
    txtAddress2->setText(c.address.address2);
    txtCity->setText(c.address.city);
    core::showState(cmbState, c.address.state);
    txtZip->setText(c.address.zip);
    txtPhone1->setText(c.phone1);
    txtPhone2->setText(c.phone2);
    txtFax->setText(c.fax);
    txtEmail->setText(c.email);
    txtWebsite->setText(c.website);
    txtDOT->setText(c.dotNumber);
    // A type that is not in the list shows no type rather than leaving the previous client's type
    // selected.
    if (!modMain::SelectLookupID(cmbType, c.typeID))
        cmbType->setCurrentIndex(-1);
    chkIfta->setChecked(c.iftaApplicable);
    chkHasmat->setChecked(c.hazmat);
    chkPassenger->setChecked(c.passengerCarrier);
    chkInactive->setChecked(c.inactive);
    txtNotes->setPlainText(c.notes);
    contact1_.show(c.primaryContact);
    contact2_.show(c.secondaryContact);
    lblEntered->setText(ui::auditText(c.enteredBy, c.enteredDate));
    lblEdited->setText(ui::auditText(c.editedBy, c.editedDate));
    FillPricingGrid();
    // Restored only after the prices are on screen. Any exception before this point leaves the
    // version at -1. The snapshot that follows makes this loaded state the unchanged one.
    stored_.rowVersion = c.rowVersion;
    markUnchanged();
}

void frmCustomerEntry::FillPricingGrid()
{
    // The grid is rebuilt whole. Row 0 holds the header, and data row r comes from prices[r-1].
    // With three task types the grid has rows 0 to 3, and row 1 carries the first task's ID.
    vsfgPrice->setFixedRows(1);
    vsfgPrice->setRows(0);
    vsfgPrice->setCols(colCount);
    vsfgPrice->addItem("ID\tName\tDescription\tDefault Price\tClient Price");

    // With no client chosen: every task type, no client price.
    QList<QStringList> rows;
    const QList<data::TaskPrice> prices = data::taskPrices(pickedCustomerID());
    for (const data::TaskPrice& p : prices)
        rows.append({QString::number(p.taskID), p.name, p.description, priceText(p.defaultPrice),
                     priceText(p.clientPrice)});
    vsfgPrice->appendRows(rows);
    // These IDs tie each grid row to its task, and saveCustomer reads them back to key the prices
    // it writes.
    for (int i = 0; i < prices.size(); ++i)
        vsfgPrice->setRowId(i + 1, prices.at(i).taskID);

    for (int c = 0; c < colCount; ++c) {
        vsfgPrice->setColAlignment(c, Qt::AlignCenter);
        vsfgPrice->setFixedAlignment(c, Qt::AlignCenter);
    }
    vsfgPrice->setColFormat(colDefault, kPriceFormat);
    vsfgPrice->setColFormat(colClientPrice, kPriceFormat);
    // Only the client price can be typed; vsfgPrice_BeforeEdit refuses every other cell as well.
    vsfgPrice->setColEditable(colClientPrice, true);
    vsfgPrice->autoSize(0, colCount - 1);
    // The one column the user types in must be in sight: long descriptions give way.
    constexpr int kWidestDescription = 3600;   // twips
    if (vsfgPrice->colWidth(colDescription) > kWidestDescription)
        vsfgPrice->setColWidth(colDescription, kWidestDescription);
    constexpr int kWidestName = 2400;
    if (vsfgPrice->colWidth(colName) > kWidestName)
        vsfgPrice->setColWidth(colName, kWidestName);
}

void frmCustomerEntry::vsfgPrice_BeforeEdit(int row, int col, bool& cancel)
{
    // Cancels edits of the header row and of every column other than the client price. For
    // example, row 2, column 3 (Default Price) is refused.
    if (!(row >= 1 && col == colClientPrice))
        cancel = true;
}

// --- commands ------------------------------------------------------------------------------

void frmCustomerEntry::btnNew_Click()
{
    // Unsaved edits are asked about first. The picker is then emptied with its signals blocked, so
    // cmbCustomer_Click does not run for it.
    if (!core::mayDropChanges(*this))
        return;
    {
        const QSignalBlocker block(cmbCustomer);
        cmbCustomer->setCurrentIndex(-1);
    }
    txtID->clear();
    ClearCustomerFields();
    txtName->setFocus();
}

void frmCustomerEntry::btnSave_Click() { save(); }

bool frmCustomerEntry::save()
{
    // A view-only window is refused exactly as a user without the edit permission is.
    if (viewOnly_ || !modMain::HasPermission(perm::ClientEntryEdit)) {
        ferrow::msgBox("You do not have permission to save this record.", ferrow::vbOKOnly, "Invalid Permission",
                       ferrow::vbExclamation);
        return false;
    }
    // A name of blanks alone is no name: stored trimmed it would be an empty entry that the
    // picker could not tell apart.
    if (txtName->text().trimmed().isEmpty() || cmbType->currentIndex() < 0) {
        ferrow::msgBox("Customer Name and Type are required before saving.", ferrow::vbOKOnly, "Required Fields");
        SSTab1->setCurrentIndex(0);
        // Focus goes to the first missing field: the name before the type.
        if (txtName->text().trimmed().isEmpty())
            txtName->setFocus();
        else
            cmbType->setFocus();
        return false;
    }
    // After a successful write the form is cleared and the picker refilled, so a new or renamed
    // client shows up in the list.
    if (!saveCustomer())
        return false;
    {
        const QSignalBlocker block(cmbCustomer);
        cmbCustomer->setCurrentIndex(-1);
    }
    ClearCustomerFields();
    FillCustomerCombos();
    return true;
}

bool frmCustomerEntry::saveCustomer()
{
    // Every price is checked before anything is written, so a typing slip never drops a price.
    QList<data::ClientPrice> prices;
    // Row 0 is the header. An empty client price means the client has none and is left out, so the
    // default price applies to it.
    for (int r = 1; r < vsfgPrice->rows(); ++r) {
        const QString text = vsfgPrice->textMatrix(r, colClientPrice);
        if (text.trimmed().isEmpty())
            continue;
        double value = 0;
        // One bad price stops the whole save. The tab, row and column move to that cell, so the
        // user lands on the slip.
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
        // Each price is keyed by the task ID its row carries and holds the value as read, for
        // example "$1,250.00" read as 1250.
        prices.append({vsfgPrice->rowId(r), value});
    }

    const data::Client client = shownClient();
    data::SaveResult saved;
    try {
        ferrow::WaitCursor wait;
        // The client and all its prices go in a single call. The wait cursor lasts only while that
        // call runs.
        saved = data::saveClient(client, prices, modMain::UserName, ferrow::clock().now());
    } catch (const db::DbError& e) {
        core::reportDbError(e, "The client could not be saved; nothing was written.", core::BusyWith::Record);
        return false;
    }
    if (saved.outcome != db::SaveOutcome::Saved) {
        // Another copy changed or removed this client since it was shown: keep the user's
        // typing on screen and write nothing over the other change.
        ferrow::msgBox(db::saveConflictMessage(saved.outcome), ferrow::vbOKOnly, db::saveConflictTitle(),
                       ferrow::vbExclamation);
        return false;
    }
    // stored_ takes the written client and its new ID; save() then clears the form in any case.
    stored_ = client;
    stored_.id = saved.id;
    txtID->setText(QString::number(saved.id));
    core::showStatus(QStringLiteral("Client %1 saved.").arg(client.name));
    return true;
}

data::Client frmCustomerEntry::shownClient() const
{
    // Built on stored_, so the ID, row version and anything else the screen does not show carry
    // over unchanged. The name is trimmed, matching the check in save().
    data::Client client = stored_;
    client.name = txtName->text().trimmed();
    client.address.address1 = txtAddress1->text();
    client.address.address2 = txtAddress2->text();
    client.address.city = txtCity->text();
    client.address.state = cmbState->currentText();
    client.address.zip = txtZip->text();
    client.phone1 = txtPhone1->text();
    client.phone2 = txtPhone2->text();
    client.fax = txtFax->text();
    client.email = txtEmail->text();
    client.website = txtWebsite->text();
    client.dotNumber = txtDOT->text();
    client.typeID = modMain::LookupID(cmbType);
    client.iftaApplicable = chkIfta->isChecked();
    client.hazmat = chkHasmat->isChecked();
    client.passengerCarrier = chkPassenger->isChecked();
    client.inactive = chkInactive->isChecked();
    client.notes = txtNotes->toPlainText();
    client.primaryContact = contact1_.value();
    client.secondaryContact = contact2_.value();
    return client;
}

void frmCustomerEntry::btnDocuments_Click()
{
    if (!modMain::HasPermission(perm::DocumentManager)) {
        modMain::ShowNoViewPermission();
        return;
    }
    // Passes 0 when no client is picked.
    core::openDocuments(data::RecordKind::Client, pickedCustomerID());
}

void frmCustomerEntry::btnExit_Click() { close(); }

// --- unsaved changes -------------------------------------------------------------------------

QStringList frmCustomerEntry::clientPriceTexts() const
{
    // Raw cell texts are compared, so retyping "5" as "5.00" counts as a change even though the
    // value is the same.
    QStringList prices;
    for (int r = 1; r < vsfgPrice->rows(); ++r)
        prices << vsfgPrice->textMatrix(r, colClientPrice);
    return prices;
}

void frmCustomerEntry::markUnchanged()
{
    shownAsStored_ = shownClient();
    pricesAsStored_ = clientPriceTexts();
}

bool frmCustomerEntry::hasUnsavedChanges() const
{
    // When the screen differs from the snapshot, ui::maySave with the edit permission decides
    // whether that counts as unsaved.
    if (viewOnly_ || (shownClient() == shownAsStored_ && clientPriceTexts() == pricesAsStored_))
        return false;
    return ui::maySave(perm::ClientEntryEdit);
}

QString frmCustomerEntry::unsavedChangesName() const
{
    // A stored client is named by its name; anything else is called the new client.
    return stored_.id > 0 ? QStringLiteral("client %1").arg(stored_.name) : QStringLiteral("the new client");
}

void frmCustomerEntry::closeEvent(QCloseEvent* e)
{
    // When core::mayDropChanges declines, the close is ignored, and the window and its edits stay
    // as they were.
    if (!core::mayDropChanges(*this)) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}
