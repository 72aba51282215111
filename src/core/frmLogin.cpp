#include "core/frmLogin.h"

#include "core/Forms.h"
#include "core/MDI.h"
#include "core/modMain.h"
#include "db/Database.h"
#include "db/Password.h"
#include "db/Values.h"
#include "platform/MessageBox.h"
#include "platform/Services.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

frmLogin::frmLogin(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmLogin");
    setWindowTitle("Login");
    // Only "OK" and "Cancel" leave this window.
    setProperty("closeBox", false);

    lblLabels_0 = new QLabel("&User Name:", this);
    lblLabels_0->setObjectName("lblLabels_0");
    lblLabels_1 = new QLabel("&Password:", this);
    lblLabels_1->setObjectName("lblLabels_1");
    txtUsername = new QLineEdit(this);
    txtUsername->setObjectName("txtUsername");
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet("lineedit-password-character: 42");
    lblLabels_0->setBuddy(txtUsername);
    lblLabels_1->setBuddy(txtPassword);
    btnLogin = new QPushButton("OK", this);
    btnLogin->setObjectName("btnLogin");
    btnLogin->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");

    auto* grid = new QGridLayout;
    grid->addWidget(lblLabels_0, 0, 0);
    grid->addWidget(txtUsername, 0, 1);
    grid->addWidget(lblLabels_1, 1, 0);
    grid->addWidget(txtPassword, 1, 1);
    grid->setColumnMinimumWidth(1, 200);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setTabOrder(txtUsername, txtPassword);
    setTabOrder(txtPassword, btnLogin);
    setTabOrder(btnLogin, btnCancel);

    connect(btnLogin, &QPushButton::clicked, this, &frmLogin::btnLogin_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmLogin::btnCancel_Click);
    forms::setDefaultButton(this, btnLogin);
    forms::setCancelButton(this, btnCancel);
    modMain::SelectAllOnFocus(txtUsername);
    modMain::SelectAllOnFocus(txtPassword);
    Form_Load();
}

void frmLogin::Form_Load() { setFixedSize(sizeHint()); }

// Placed in the middle of the main window, a little above centre.
void frmLogin::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (placed_)
        return;
    placed_ = true;
    MDI* mdi = forms::mainWindow();
    QMdiSubWindow* frame = forms::frameOf(this);
    if (mdi && frame) {
        const int top = (mdi->height() - 40) / 2 - frame->height() / 2;
        const int left = mdi->width() / 2 - frame->width() / 2;
        frame->move(qMax(0, left), qMax(0, top));
    }
    txtUsername->setFocus(Qt::OtherFocusReason);
}

void frmLogin::btnLogin_Click()
{
    if (txtUsername->text().isEmpty()) {
        ferrow::msgBox("You must enter a username", ferrow::vbOKOnly, "Invalid Username", ferrow::vbExclamation);
        txtUsername->setFocus();
        return;
    }
    if (txtPassword->text().isEmpty()) {
        ferrow::msgBox("You must enter a password", ferrow::vbOKOnly, "Invalid Password", ferrow::vbExclamation);
        txtPassword->setFocus();
        return;
    }

    const QString name = txtUsername->text().trimmed();
    const QString password = txtPassword->text().trimmed();
    db::Database& d = db::current();
    bool found = false;
    qint64 id = 0;
    QString userName, userType;
    bool rehash = false;
    {
        ferrow::WaitCursor wait;
        QSqlQuery q = d.query("SELECT Employee.ID, EmployeeType.Name AS UserType, Employee.Username, "
                              "Employee.Password FROM Employee LEFT JOIN EmployeeType "
                              "ON Employee.UserTypeID = EmployeeType.ID WHERE " +
                                  d.dialect().ci("Employee.Username") +
                                  " = ? AND Employee.Inactive <> 1 ORDER BY Employee.ID",
                              {name});
        while (q.next()) {
            bool needsRehash = false;
            if (db::verifyPassword(db::toText(q.value("Password")), password, &needsRehash)) {
                found = true;
                id = db::toId(q.value("ID"));
                userName = db::toText(q.value("Username"));
                userType = db::toText(q.value("UserType"));
                rehash = needsRehash;
                break;
            }
        }
    }

    if (!found) {
        ferrow::msgBox("Your username and/or password is invalid.", ferrow::vbOKOnly, "Invalid Username/Password",
                       ferrow::vbExclamation);
        txtUsername->clear();
        txtPassword->clear();
        txtUsername->setFocus();
    } else {
        if (rehash) {
            // An older database kept the password in clear: keep only its hash from now on.
            d.exec("UPDATE Employee SET Password = ?, RowVersion = RowVersion + 1 WHERE ID = ?",
                   {db::hashPassword(password), id});
        }
        modMain::SetUser(id, userName, userType);
        if (MDI* mdi = forms::mainWindow())
            mdi->UnlockForUser(modMain::UserName);
        forms::unload<frmLogin>();
    }
    modMain::RecordEmployeeLogin();
}

void frmLogin::btnCancel_Click() { modMain::ExitApplication(); }
