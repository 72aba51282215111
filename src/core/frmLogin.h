#pragma once
// The login window: checks a user name and password against the employees and unlocks the
// main window for the user.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class frmLogin : public QWidget {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    void btnLogin_Click();
    void btnCancel_Click();

private:
    void Form_Load();

    QLabel* lblLabels_0;
    QLabel* lblLabels_1;
    QLineEdit* txtUsername;
    QLineEdit* txtPassword;
    QPushButton* btnLogin;
    QPushButton* btnCancel;
    bool placed_ = false;
};
