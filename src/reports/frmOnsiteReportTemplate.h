#pragma once
// The logged-in user's template for onsite contract reports: a rich-text document that may
// hold the placeholders a new report fills ([CURRENT_DATE], [VEHICLE_ISSUES], ...). A user
// without a template of their own starts from user 1's; saving makes it their own.
#include "core/UnsavedChanges.h"
#include "data/OnsiteReports.h"

#include <QWidget>

class QComboBox;
class QPushButton;

namespace ferrow {
class RichTextEditor;
}

class frmOnsiteReportTemplate : public QWidget, public core::UnsavedChanges {
    Q_OBJECT
public:
    explicit frmOnsiteReportTemplate(QWidget* parent = nullptr);
    ~frmOnsiteReportTemplate() override;

    QSize sizeHint() const override;

    // The document differs from the template as read or last saved.
    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override { return "your onsite report template"; }
    bool saveUnsavedChanges() override { return save(); }

protected:
    void closeEvent(QCloseEvent* e) override;

private slots:
    void btnSave_Click();
    void btnPrint_Click();
    void btnPageSetup_Click();
    void btnExit_Click();

private:
    void Form_Load();
    void buildUi();
    bool save();

    ferrow::RichTextEditor* rtbLease = nullptr;
    QComboBox* cmbPrinter = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnPageSetup = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExit = nullptr;

    // The template as read or last saved: whether the user has a row of their own, and its
    // version, so a save never overwrites another copy's.
    data::OnsiteReportTemplate template_;
};
