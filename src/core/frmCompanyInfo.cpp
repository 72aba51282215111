#include "core/frmCompanyInfo.h"

#include "core/Forms.h"
#include "core/modMain.h"
#include "db/Database.h"
#include "db/Record.h"
#include "db/Values.h"
#include "platform/FormattedTextBox.h"
#include "platform/MessageBox.h"
#include "platform/Services.h"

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
#include <QSqlQuery>
#include <QVBoxLayout>
#include <cmath>

namespace {

QLineEdit* textBox(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// A stored value in its plain text form: 0 shows as "0", 1000000 as "1000000".
QString plainText(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    return db::toText(v);
}

// A number typed by the user: the user's own way of writing numbers, or the plain one.
bool parseNumber(const QString& text, double& value)
{
    const QString t = text.trimmed();
    bool ok = false;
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
    txtCompany = textBox(fraCompany, "txtCompany", 50);
    txtAddress1 = textBox(fraCompany, "txtAddress1", 50);
    txtAddress2 = textBox(fraCompany, "txtAddress2", 50);
    txtCity = textBox(fraCompany, "txtCity", 50);
    cmbState = new QComboBox(fraCompany);
    cmbState->setObjectName("cmbState");
    txtZip = textBox(fraCompany, "txtZip", 50);
    txtPhone = new ferrow::FormattedTextBox("(###) ###-####", fraCompany);
    txtPhone->setObjectName("txtPhone");
    txtPhone->setMaxLength(64);
    txtFax = new ferrow::FormattedTextBox("(###) ###-####", fraCompany);
    txtFax->setObjectName("txtFax");
    txtFax->setMaxLength(64);
    txtWebsite = textBox(fraCompany, "txtWebsite", 50);
    txtEmail = textBox(fraCompany, "txtEmail", 50);

    auto* left = new QGridLayout;
    left->addWidget(new QLabel("Company", fraCompany), 0, 0);
    left->addWidget(txtCompany, 0, 1);
    left->addWidget(new QLabel("Address1", fraCompany), 1, 0);
    left->addWidget(txtAddress1, 1, 1);
    left->addWidget(new QLabel("Address2", fraCompany), 2, 0);
    left->addWidget(txtAddress2, 2, 1);
    left->addWidget(new QLabel("City", fraCompany), 3, 0);
    left->addWidget(txtCity, 3, 1);
    left->addWidget(new QLabel("State/Zip", fraCompany), 4, 0);
    auto* stateZip = new QHBoxLayout;
    stateZip->addWidget(cmbState);
    stateZip->addWidget(txtZip, 1);
    left->addLayout(stateZip, 4, 1);
    auto* right = new QGridLayout;
    right->addWidget(new QLabel("Phone", fraCompany), 0, 0);
    right->addWidget(txtPhone, 0, 1);
    right->addWidget(new QLabel("Fax", fraCompany), 1, 0);
    right->addWidget(txtFax, 1, 1);
    right->addWidget(new QLabel("Website", fraCompany), 2, 0);
    right->addWidget(txtWebsite, 2, 1);
    right->addWidget(new QLabel("E-Mail Address", fraCompany), 3, 0);
    right->addWidget(txtEmail, 3, 1);
    right->setRowStretch(4, 1);
    auto* company = new QHBoxLayout(fraCompany);
    company->addLayout(left, 1);
    company->addSpacing(12);
    company->addLayout(right, 1);

    fraSettings = new QGroupBox("Settings", this);
    fraSettings->setObjectName("fraSettings");
    txtKeyPressDelay = textBox(fraSettings, "txtKeyPressDelay", 50);
    txtTaxRate = textBox(fraSettings, "txtTaxRate", 0);
    txtFilePreviewMaxSize = textBox(fraSettings, "txtFilePreviewMaxSize", 50);
    for (QLineEdit* e : {txtKeyPressDelay, txtTaxRate, txtFilePreviewMaxSize})
        e->setFixedWidth(110);
    auto* settings = new QGridLayout(fraSettings);
    settings->addWidget(new QLabel("Keypress Delay", fraSettings), 0, 0);
    settings->addWidget(txtKeyPressDelay, 0, 1);
    settings->addWidget(new QLabel("(Seconds)", fraSettings), 0, 2);
    settings->addWidget(new QLabel("Tax Rate", fraSettings), 1, 0);
    settings->addWidget(txtTaxRate, 1, 1);
    settings->addWidget(new QLabel("File Preview Max Size", fraSettings), 2, 0);
    settings->addWidget(txtFilePreviewMaxSize, 2, 1);
    settings->setColumnStretch(3, 1);

    btnSave = new QPushButton("Save And Close", this);
    btnSave->setObjectName("btnSave");
    btnExit = new QPushButton("Exit", this);
    btnExit->setObjectName("btnExit");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraCompany);
    layout->addWidget(fraSettings);
    layout->addLayout(buttons);

    QWidget* order[] = {txtCompany, txtAddress1, txtAddress2, txtCity, cmbState, txtZip, txtPhone, txtFax,
                        txtWebsite, txtEmail, txtKeyPressDelay, txtTaxRate, txtFilePreviewMaxSize, btnSave, btnExit};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnSave, &QPushButton::clicked, this, &frmCompanyInfo::btnSave_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmCompanyInfo::btnExit_Click);
    modMain::InstallTypeAhead(cmbState);
    for (QLineEdit* e : {txtCompany, txtAddress1, txtAddress2, txtCity, txtZip, static_cast<QLineEdit*>(txtPhone),
                         static_cast<QLineEdit*>(txtFax), txtWebsite, txtEmail})
        modMain::SelectAllOnFocus(e);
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
    modMain::FillStates(cmbState);
    LoadCompany();
}

void frmCompanyInfo::LoadCompany()
{
    QSqlQuery q = db::current().query("SELECT * FROM Company ORDER BY ID LIMIT 1");
    if (!q.next()) {
        loadedId_ = 0;
        loadedVersion_ = 0;
        for (QLineEdit* e : {txtCompany, txtAddress1, txtAddress2, txtCity, txtZip, txtWebsite})
            e->clear();
        txtPhone->setText(QString());
        txtFax->setText(QString());
        cmbState->setCurrentIndex(-1);
        txtTaxRate->setText("0.00");
        txtFilePreviewMaxSize->setText("1000000");
        return;
    }
    loadedId_ = db::toId(q.value("ID"));
    loadedVersion_ = q.value("RowVersion").toInt();
    txtCompany->setText(db::toText(q.value("Name")));
    const auto show = [&q](const char* column, auto* box) {
        box->setText(plainText(q.value(column)));
    };
    show("Website", txtWebsite);
    show("Email", txtEmail);
    show("Address1", txtAddress1);
    show("Address2", txtAddress2);
    show("City", txtCity);
    const QString state = db::toText(q.value("State"));
    if (state.isEmpty()) {
        cmbState->setCurrentIndex(-1);
    } else {
        int i = cmbState->findText(state, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (i < 0) {
            // A state the list no longer holds is still the stored one: show it and keep it.
            cmbState->addItem(state);
            i = cmbState->count() - 1;
        }
        cmbState->setCurrentIndex(i);
    }
    show("Zip", txtZip);
    show("Phone", txtPhone);
    show("Fax", txtFax);
    show("KeyPressDelay", txtKeyPressDelay);
    show("TaxRate", txtTaxRate);
    show("FilePreviewMaxSize", txtFilePreviewMaxSize);
    // Long texts show from their start.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setCursorPosition(0);
}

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
    if (txtCompany->text().isEmpty() || cmbState->currentText().isEmpty()) {
        ferrow::msgBox("Name and State Required.", ferrow::vbOKOnly, "Required Fields");
        return;
    }
    double keyPressDelay = 0, taxRate = 0;
    qint32 previewMaxSize = 0;
    if (!readNumbers(keyPressDelay, taxRate, previewMaxSize))
        return;

    const db::Fields fields = {
        {"Name", txtCompany->text()},         {"Address1", txtAddress1->text()},
        {"Address2", txtAddress2->text()},    {"City", txtCity->text()},
        {"State", cmbState->currentText()},   {"Zip", txtZip->text()},
        {"Phone", txtPhone->text()},          {"Fax", txtFax->text()},
        {"Website", txtWebsite->text()},      {"Email", txtEmail->text()},
        {"KeyPressDelay", keyPressDelay},     {"TaxRate", taxRate},
        {"FilePreviewMaxSize", previewMaxSize},
    };
    db::Database& d = db::current();
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    {
        db::Transaction t(d);
        if (loadedId_ != 0) {
            outcome = db::updateRecord(d, "Company", loadedId_, loadedVersion_, fields);
        } else if (d.scalar("SELECT ID FROM Company ORDER BY ID LIMIT 1").isValid()) {
            // Another copy saved the first settings while this window was open.
            outcome = db::SaveOutcome::ChangedElsewhere;
        } else {
            db::insertRecord(d, "Company", fields);
        }
        if (outcome == db::SaveOutcome::Saved)
            t.commit();
    }
    if (outcome != db::SaveOutcome::Saved) {
        ferrow::msgBox(db::saveConflictMessage(outcome), ferrow::vbOKOnly, db::saveConflictTitle(),
                       ferrow::vbExclamation);
        return;
    }
    forms::unload<frmCompanyInfo>();
    modMain::LoadCompanySettings();
}

void frmCompanyInfo::btnExit_Click() { forms::unload<frmCompanyInfo>(); }

bool frmCompanyInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtKeyPressDelay && event->type() == QEvent::FocusOut && isVisible() && !closing_) {
        // Losing the focus to another window (a message box, another program) is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason)
            txtKeyPressDelay_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void frmCompanyInfo::closeEvent(QCloseEvent* e)
{
    // The boxes lose the focus as the window goes; that is no leaving of the delay box.
    closing_ = true;
    QWidget::closeEvent(e);
}

void frmCompanyInfo::txtKeyPressDelay_LostFocus()
{
    if (checkingDelay_)
        return;
    if (modMain::LeadingNumber(txtKeyPressDelay->text()) < 1) {
        checkingDelay_ = true;
        ferrow::msgBox("Quantity must be greater than 0.", ferrow::vbOKOnly, "Invalid Entry");
        checkingDelay_ = false;
        txtKeyPressDelay->setFocus();
    }
}
