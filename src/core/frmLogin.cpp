/*
 * The login window: it builds the labelled name and password boxes, places itself once inside the
 * main window on its first showing, and checks what was typed on OK. A login is refused when a box
 * is empty or the trimmed name is empty, waits while the name has too many recent failures at this
 * workstation, and otherwise goes to data::checkLogin. A match sets the current user, unlocks the
 * main window and unloads this window. Attempts that reach the check are recorded, as are blank
 * names; one held back by the wait is not.
 */
#include "core/frmLogin.h"

#include "core/FormHelpers.h"
#include "core/Forms.h"
#include "core/MDI.h"
#include "core/modMain.h"
#include "data/Logins.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

frmLogin::frmLogin(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmLogin");
    setWindowTitle("Login");
    // Only "OK" and "Cancel" leave this window.
    setProperty("closeBox", false);

    lblLabels_0 = ui::named(new QLabel("&User Name:", this), "lblLabels_0");
    lblLabels_1 = ui::named(new QLabel("&Password:", this), "lblLabels_1");
    txtUsername = ui::lineEdit("txtUsername", 0, this);
    txtPassword = ui::lineEdit("txtPassword", 0, this);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet("lineedit-password-character: 42");
    lblLabels_0->setBuddy(txtUsername);
    lblLabels_1->setBuddy(txtPassword);
    btnLogin = ui::button("btnLogin", "OK", this);
    btnLogin->setDefault(true);
    btnCancel = ui::button("btnCancel", "Cancel", this);

    auto* grid = new QGridLayout;
    grid->addWidget(lblLabels_0, 0, 0);
    grid->addWidget(txtUsername, 0, 1);
    grid->addWidget(lblLabels_1, 1, 0);
    grid->addWidget(txtPassword, 1, 1);
    grid->setColumnMinimumWidth(1, 200);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(ui::buttonRow({btnLogin, btnCancel}));
    ui::tabOrder({txtUsername, txtPassword, btnLogin, btnCancel});

    connect(btnLogin, &QPushButton::clicked, this, &frmLogin::btnLogin_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmLogin::btnCancel_Click);
    forms::setDefaultButton(this, btnLogin);
    forms::setCancelButton(this, btnCancel);
    modMain::SelectAllOnFocus(txtUsername);
    modMain::SelectAllOnFocus(txtPassword);
    Form_Load();
}

// Called last in the constructor, after the layout is complete, so the size hint counts every
// widget.
void frmLogin::Form_Load() { setFixedSize(sizeHint()); }

// Placed in the middle of the main window, a little above centre.
void frmLogin::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Positioning happens only on the first showing; later showings keep wherever the user moved
    // the frame.
    if (placed_)
        return;
    placed_ = true;
    MDI* mdi = MDI::current();
    QMdiSubWindow* frame = forms::frameOf(this);
    if (mdi && frame) {
        // Example: a main window of 1000 by 840 and a frame of 300 by 200 gives top (800)/2 - 100
        // = 300 and left 500 - 150 = 350. The qMax calls below keep a frame larger than the main
        // window at 0.
        const int top = (mdi->height() - 40) / 2 - frame->height() / 2;
        const int left = mdi->width() / 2 - frame->width() / 2;
        frame->move(qMax(0, left), qMax(0, top));
    }
    txtUsername->setFocus(Qt::OtherFocusReason);
}

void frmLogin::btnLogin_Click()
{
    // The untrimmed text is tested, so a name of blanks passes here and is caught by the trimmed
    // check below.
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
    const auto refuse = [this] {
        ferrow::msgBox("Your username and/or password is invalid.", ferrow::vbOKOnly, "Invalid Username/Password",
                       ferrow::vbExclamation);
        txtUsername->clear();
        txtPassword->clear();
        txtUsername->setFocus();
    };
    // A name of blanks is nobody's login: employees without one hold an empty name, whatever
    // their password. Refused before anything is checked, and kept as an unknown name.
    if (name.isEmpty()) {
        refuse();
        // RecordEmployeeLogin puts UserName in place of an empty name, and UserName is whatever an
        // earlier login left, or empty.
        modMain::RecordEmployeeLogin(name);
        return;
    }
    // Repeated failures for one name make the next attempt at this workstation wait; they
    // never hold the name back at another.
    if (const int wait = data::loginWaitSeconds(name, modMain::WorkstationName(), ferrow::clock().now()); wait > 0) {
        ferrow::msgBox(QStringLiteral("There were too many failed attempts to log in as this user. Try again in %1 "
                                      "second(s).")
                           .arg(wait),
                       ferrow::vbOKOnly, "Invalid Username/Password", ferrow::vbExclamation);
        // The name stays so the user can retry once the wait is over. This attempt is not
        // recorded.
        txtPassword->clear();
        txtPassword->setFocus();
        return;
    }
    std::optional<data::LoginUser> user;
    {
        // The cursor is scoped to the check alone, so it is restored before any message box.
        ferrow::WaitCursor wait;
        user = data::checkLogin(name, password);
    }

    if (!user) {
        refuse();
    } else {
        // This must come before UnlockForUser, which reads modMain::UserName.
        modMain::SetUser(user->id, user->userName, user->userType);
        if (MDI* mdi = MDI::current())
            mdi->UnlockForUser(modMain::UserName);
        forms::unload<frmLogin>();
    }
    // recordLoginEvent stores UserID. After a success that is the new user's ID; after a failure
    // it is whatever was set before.
    modMain::RecordEmployeeLogin(name);
}

// ExitApplication returns without ending anything when a window with unsaved changes is not
// allowed to close.
void frmLogin::btnCancel_Click() { modMain::ExitApplication(); }
