/*
 * Edits the one company record and its three number settings. LoadCompany fills the boxes from
 * data::loadCompany(), or from defaults when no record exists. stored_ keeps the record as read,
 * shownCompany() lays the boxes over it, and unchanged_ with unchangedNumbers_ hold the shown
 * state for hasUnsavedChanges(). save() requires a name and a state, reads the numbers strictly,
 * writes through data::saveCompany and then re-reads the record. It also sets saved_, which makes
 * closeEvent reload the company settings. An event filter checks the key-press delay box as the
 * focus leaves it.
 */
#include "core/frmCompanyInfo.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "data/Company.h"
#include "controls/FormattedTextBox.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A stored number in its plain text form: 0 shows as "0", 1000000 as "1000000".
QString plainText(const std::optional<double>& v)
{
    if (!v)
        return QString("");
    const double d = *v;
    // For example, 2.0 gives "2" and 0.075 gives "0.075" (up to 15 significant digits). The 1e15
    // bound keeps the qint64 cast in range; larger whole numbers take the 'g' form.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 15);
}

// A number typed by the user: the user's own way of writing numbers, or the plain one.
bool parseNumber(const QString& text, double& value)
{
    const QString t = text.trimmed();
    bool ok = false;
    // In a locale that writes "1,5", that text reads as 1.5; when the locale read fails, "1.5" is
    // tried as plain C notation. Any non-finite result is refused.
    value = QLocale().toDouble(t, &ok);
    if (!ok)
        value = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(value);
}

} // namespace

frmCompanyInfo::frmCompanyInfo(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmCompanyInfo");
    setWindowTitle("Company Settings");

    fraCompany = new QGroupBox("Company Setup", this);
    fraCompany->setObjectName("fraCompany");
    txtCompany = ui::lineEdit("txtCompany", 50, fraCompany);
    txtAddress1 = ui::lineEdit("txtAddress1", 50, fraCompany);
    txtAddress2 = ui::lineEdit("txtAddress2", 50, fraCompany);
    txtCity = ui::lineEdit("txtCity", 50, fraCompany);
    cmbState = ui::named(new QComboBox(fraCompany), "cmbState");
    txtZip = ui::lineEdit("txtZip", 50, fraCompany);
    txtPhone = ui::formatted("txtPhone", "(###) ###-####", fraCompany);
    txtPhone->setMaxLength(64);
    txtFax = ui::formatted("txtFax", "(###) ###-####", fraCompany);
    txtFax->setMaxLength(64);
    txtWebsite = ui::lineEdit("txtWebsite", 50, fraCompany);
    txtEmail = ui::lineEdit("txtEmail", 50, fraCompany);

    auto* left = new QGridLayout;
    ui::addRow(left, 0, 0, "Company", txtCompany);
    ui::addRow(left, 1, 0, "Address1", txtAddress1);
    ui::addRow(left, 2, 0, "Address2", txtAddress2);
    ui::addRow(left, 3, 0, "City", txtCity);
    left->addWidget(new QLabel("State/Zip", fraCompany), 4, 0);
    auto* stateZip = new QHBoxLayout;
    stateZip->addWidget(cmbState);
    stateZip->addWidget(txtZip, 1);
    left->addLayout(stateZip, 4, 1);
    auto* right = new QGridLayout;
    ui::addRow(right, 0, 0, "Phone", txtPhone);
    ui::addRow(right, 1, 0, "Fax", txtFax);
    ui::addRow(right, 2, 0, "Website", txtWebsite);
    ui::addRow(right, 3, 0, "E-Mail Address", txtEmail);
    right->setRowStretch(4, 1);
    auto* company = new QHBoxLayout(fraCompany);
    company->addLayout(left, 1);
    company->addSpacing(12);
    company->addLayout(right, 1);

    fraSettings = new QGroupBox("Settings", this);
    fraSettings->setObjectName("fraSettings");
    txtKeyPressDelay = ui::lineEdit("txtKeyPressDelay", 50, fraSettings);
    txtTaxRate = ui::lineEdit("txtTaxRate", 0, fraSettings);
    txtFilePreviewMaxSize = ui::lineEdit("txtFilePreviewMaxSize", 50, fraSettings);
    for (QLineEdit* e : {txtKeyPressDelay, txtTaxRate, txtFilePreviewMaxSize})
        e->setFixedWidth(110);
    auto* settings = new QGridLayout(fraSettings);
    ui::addRow(settings, 0, 0, "Keypress Delay", txtKeyPressDelay);
    settings->addWidget(new QLabel("(Seconds)", fraSettings), 0, 2);
    ui::addRow(settings, 1, 0, "Tax Rate", txtTaxRate);
    ui::addRow(settings, 2, 0, "File Preview Max Size", txtFilePreviewMaxSize);
    settings->setColumnStretch(3, 1);

    btnSave = ui::button("btnSave", "Save And Close", this);
    btnExit = ui::button("btnExit", "Exit", this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraCompany);
    layout->addWidget(fraSettings);
    layout->addLayout(ui::buttonRow({btnSave, btnExit}));

    ui::tabOrder({txtCompany, txtAddress1, txtAddress2, txtCity, cmbState, txtZip, txtPhone, txtFax, txtWebsite,
                  txtEmail, txtKeyPressDelay, txtTaxRate, txtFilePreviewMaxSize, btnSave, btnExit});

    connect(btnSave, &QPushButton::clicked, this, &frmCompanyInfo::btnSave_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmCompanyInfo::btnExit_Click);
    modMain::InstallTypeAhead(cmbState);
    // The three number boxes are left out of select-all on focus.
    for (QLineEdit* e : {txtCompany, txtAddress1, txtAddress2, txtCity, txtZip, static_cast<QLineEdit*>(txtPhone),
                         static_cast<QLineEdit*>(txtFax), txtWebsite, txtEmail})
        modMain::SelectAllOnFocus(e);
    // Only the delay box is watched; eventFilter turns its focus loss into the range check.
    txtKeyPressDelay->installEventFilter(this);

    for (QLineEdit* e : {txtCompany, txtAddress1, txtAddress2, txtCity, static_cast<QLineEdit*>(txtPhone),
                         static_cast<QLineEdit*>(txtFax), txtWebsite, txtEmail})
        e->setMinimumWidth(190);
    cmbState->setMinimumWidth(70);
    // A fixed window, at least as large as designed and as large as its fonts need.
    setFixedSize(sizeHint().expandedTo(QSize(542, 302)));
    Form_Load();
}

void frmCompanyInfo::Form_Load()
{
    ferrow::WaitCursor wait;
    // The states are filled before LoadCompany, so the stored state can be chosen from the list.
    modMain::FillStates(cmbState);
    LoadCompany();
    unchanged_ = shownCompany();
    unchangedNumbers_ = numberTexts();
}

QStringList frmCompanyInfo::numberTexts() const
{
    // Raw texts, because shownCompany turns any non-number into none: "abc" and "" would otherwise
    // compare as equal.
    return {txtKeyPressDelay->text(), txtTaxRate->text(), txtFilePreviewMaxSize->text()};
}

bool frmCompanyInfo::hasUnsavedChanges() const
{
    return shownCompany() != unchanged_ || numberTexts() != unchangedNumbers_;
}

void frmCompanyInfo::LoadCompany()
{
    const std::optional<data::Company> company = data::loadCompany();
    // Without a record, stored_ becomes a default company; the tax rate and preview size get
    // default texts, and the key-press delay box keeps whatever it holds.
    if (!company) {
        stored_ = data::Company();
        for (QLineEdit* e : {txtCompany, txtAddress1, txtAddress2, txtCity, txtZip, txtWebsite})
            e->clear();
        txtPhone->setText(QString());
        txtFax->setText(QString());
        cmbState->setCurrentIndex(-1);
        txtTaxRate->setText("0.00");
        txtFilePreviewMaxSize->setText("1000000");
        return;
    }
    stored_ = *company;
    txtCompany->setText(company->name);
    txtWebsite->setText(company->website);
    txtEmail->setText(company->email);
    txtAddress1->setText(company->address.address1);
    txtAddress2->setText(company->address.address2);
    txtCity->setText(company->address.city);
    // A state the list no longer holds is still the stored one: it is shown and kept.
    ui::chooseText(cmbState, company->address.state);
    txtZip->setText(company->address.zip);
    txtPhone->setText(company->phone);
    txtFax->setText(company->fax);
    // Numbers show plainly, so a stored 1000000 reads back as 1000000 rather than in exponent
    // form.
    txtKeyPressDelay->setText(plainText(company->keyPressDelay));
    txtTaxRate->setText(plainText(company->taxRate));
    txtFilePreviewMaxSize->setText(plainText(company->filePreviewMaxSize));
    // Long texts show from their start.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setCursorPosition(0);
}

// The boxes are checked in order; the first that fails shows its message, takes the focus and ends
// the read, and outputs read before it may already be set.
bool frmCompanyInfo::readNumbers(double& keyPressDelay, double& taxRate, qint32& previewMaxSize)
{
    const auto refuse = [](QLineEdit* box, const QString& text) {
        ferrow::msgBox(text, ferrow::vbOKOnly, "Invalid Entry", ferrow::vbExclamation);
        box->setFocus();
        return false;
    };
    if (!parseNumber(txtKeyPressDelay->text(), keyPressDelay))
        return refuse(txtKeyPressDelay, "Keypress Delay must be a number of seconds.");
    if (!parseNumber(txtTaxRate->text(), taxRate))
        return refuse(txtTaxRate, "Tax Rate must be a number.");
    double size = 0;
    if (!parseNumber(txtFilePreviewMaxSize->text(), size))
        return refuse(txtFilePreviewMaxSize, "File Preview Max Size must be a number of bytes.");
    // A fraction goes to the nearest whole number, an exact half to the even one.
    size = std::nearbyint(size);
    if (size < -2147483648.0 || size > 2147483647.0)
        return refuse(txtFilePreviewMaxSize, "File Preview Max Size must not be larger than 2147483647 bytes.");
    previewMaxSize = static_cast<qint32>(size);
    return true;
}

void frmCompanyInfo::btnSave_Click()
{
    if (save())
        forms::unload<frmCompanyInfo>();
}

bool frmCompanyInfo::save()
{
    // The save stops at the first empty required field.
    if (txtCompany->text().isEmpty() || cmbState->currentText().isEmpty()) {
        ferrow::msgBox("Name and State Required.", ferrow::vbOKOnly, "Required Fields");
        return false;
    }
    double keyPressDelay = 0, taxRate = 0;
    qint32 previewMaxSize = 0;
    if (!readNumbers(keyPressDelay, taxRate, previewMaxSize))
        return false;

    // shownCompany would leave out a bad number; the strict values replace those, with the preview
    // size already rounded.
    data::Company company = shownCompany();
    company.keyPressDelay = keyPressDelay;
    company.taxRate = taxRate;
    company.filePreviewMaxSize = previewMaxSize;
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    // Nothing is written on a failure; what was typed stays, and a lock held past the wait is
    // said as the settings' own.
    if (!core::runGuarded([&] { outcome = data::saveCompany(company); return true; }, core::BusyWith::Record))
        return false;
    if (outcome != db::SaveOutcome::Saved) {
        ui::showNotSaved(outcome);
        return false;
    }
    // What is on screen is stored now (re-read, so a later save writes over this one): closing
    // asks nothing more, and applies the settings.
    if (const std::optional<data::Company> now = data::loadCompany())
        stored_ = *now;
    // saved_ stays set for the rest of the window's life, so closeEvent reloads the settings even
    // after later unsaved edits.
    saved_ = true;
    unchanged_ = shownCompany();
    unchangedNumbers_ = numberTexts();
    core::showStatus("Company settings saved.");
    return true;
}

data::Company frmCompanyInfo::shownCompany() const
{
    data::Company company = stored_;
    company.name = txtCompany->text();
    company.address.address1 = txtAddress1->text();
    company.address.address2 = txtAddress2->text();
    company.address.city = txtCity->text();
    company.address.state = cmbState->currentText();
    company.address.zip = txtZip->text();
    company.phone = txtPhone->text();
    company.fax = txtFax->text();
    company.website = txtWebsite->text();
    company.email = txtEmail->text();
    // The numbers as the boxes read them; one that is no number is left out.
    auto number = [](const QString& text) {
        double v = 0;
        return parseNumber(text, v) ? std::optional<double>(v) : std::nullopt;
    };
    company.keyPressDelay = number(txtKeyPressDelay->text());
    company.taxRate = number(txtTaxRate->text());
    company.filePreviewMaxSize = number(txtFilePreviewMaxSize->text());
    return company;
}

void frmCompanyInfo::btnExit_Click() { forms::unload<frmCompanyInfo>(); }

bool frmCompanyInfo::eventFilter(QObject* watched, QEvent* event)
{
    // Only the delay box is checked, while the window shows and is not closing.
    if (watched == txtKeyPressDelay && event->type() == QEvent::FocusOut && isVisible() && !closing_) {
        // Losing the focus to another window (a message box, another program) is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Tab, a mouse click inside the window and similar focus moves count as leaving the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason)
            txtKeyPressDelay_LostFocus();
    }
    // The event always passes on; the filter only watches and never consumes it.
    return QWidget::eventFilter(watched, event);
}

void frmCompanyInfo::closeEvent(QCloseEvent* e)
{
    if (!core::mayClose(*this, e))
        return;
    // The boxes lose the focus as the window goes; that is no leaving of the delay box.
    closing_ = true;
    QWidget::closeEvent(e);
    // Saved settings apply at once, whether "Save And Close" or the question saved them.
    if (saved_)
        modMain::LoadCompanySettings();
}

void frmCompanyInfo::txtKeyPressDelay_LostFocus()
{
    // Guards against running again while its own message box is up.
    if (checkingDelay_)
        return;
    // A delay whose leading number is below 1, such as "0", is refused; the focus returns to the
    // box, but its text stays as typed.
    if (modMain::LeadingNumber(txtKeyPressDelay->text()) < 1) {
        checkingDelay_ = true;
        ferrow::msgBox("Quantity must be greater than 0.", ferrow::vbOKOnly, "Invalid Entry");
        checkingDelay_ = false;
        txtKeyPressDelay->setFocus();
    }
}
