#pragma once
// The company settings: the firm's name, address and contact texts, and three program
// settings (the type-ahead pause, a tax rate, the document preview size limit).
#include "core/UnsavedChanges.h"
#include "data/Company.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ferrow {
class FormattedTextBox;
}

class frmCompanyInfo : public QWidget, public core::UnsavedChanges {
    Q_OBJECT
public:
    explicit frmCompanyInfo(QWidget* parent = nullptr);

    // The settings as loaded, and as the boxes show them now.
    const data::Company& storedCompany() const { return stored_; }
    data::Company shownCompany() const;

    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override { return "the company settings"; }
    bool saveUnsavedChanges() override { return save(); }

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
    // Writes the settings (with the messages of Save); false when nothing was written.
    bool save();
    // The texts of the three number boxes: a text that is no number reads as none.
    QStringList numberTexts() const;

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

    // The settings as loaded (id 0 when none were stored); a save writes over them only as
    // they were then.
    data::Company stored_;
    // The boxes as they showed the stored settings (or the proposals for new ones) on loading.
    data::Company unchanged_;
    QStringList unchangedNumbers_;
    bool checkingDelay_ = false;
    bool closing_ = false;
    bool saved_ = false;
};
