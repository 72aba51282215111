#pragma once
// The company settings: the firm's name, address and contact texts, and three program
// settings (the type-ahead pause, a tax rate, the document preview size limit).
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ferrow {
class FormattedTextBox;
}

class frmCompanyInfo : public QWidget {
    Q_OBJECT
public:
    explicit frmCompanyInfo(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private slots:
    void btnSave_Click();
    void btnExit_Click();

private:
    void Form_Load();
    void LoadCompany();
    void txtKeyPressDelay_LostFocus();
    bool readNumbers(double& keyPressDelay, double& taxRate, qint32& previewMaxSize);

    QGroupBox* fraCompany;
    QGroupBox* fraSettings;
    QLineEdit* txtCompany;
    QLineEdit* txtAddress1;
    QLineEdit* txtAddress2;
    QLineEdit* txtCity;
    QComboBox* cmbState;
    QLineEdit* txtZip;
    ferrow::FormattedTextBox* txtPhone;
    ferrow::FormattedTextBox* txtFax;
    QLineEdit* txtWebsite;
    QLineEdit* txtEmail;
    QLineEdit* txtKeyPressDelay;
    QLineEdit* txtTaxRate;
    QLineEdit* txtFilePreviewMaxSize;
    QPushButton* btnSave;
    QPushButton* btnExit;

    qint64 loadedId_ = 0;     // the Company row shown, 0 when there was none
    int loadedVersion_ = 0;
    bool checkingDelay_ = false;
    bool closing_ = false;
};
