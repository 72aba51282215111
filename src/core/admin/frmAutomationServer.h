#pragma once
// The alert settings: the rows of AutomationServer_Alert that the outside alerting service
// reads. The database supplies the rows; this window only changes them.
#include "data/Alerts.h"

#include <QList>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
namespace ferrow {
class FlexGrid;
}

class frmAutomationServer : public QWidget {
    Q_OBJECT
public:
    explicit frmAutomationServer(QWidget* parent = nullptr);

private slots:
    void vsfgItem_RowColChange();
    void btnSave_Click();
    void btnExit_Click();

private:
    void Form_Load();
    void LoadAlertGrid();
    void InitAlertGrid();
    void FormatAlertGrid();
    void ClearAlertFields();
    // A day count as the window accepts it: empty (value -1), or a whole number 0 or more.
    static bool parseDayCount(const QString& text, int& value);
    bool dayCountPasses(QLineEdit* box, const QString& caption, std::optional<qint64>& value);

    ferrow::FlexGrid* vsfgItem = nullptr;
    QLineEdit* txtID = nullptr;
    QLineEdit* txtCategory = nullptr;
    QLineEdit* txtItem = nullptr;
    QLineEdit* txtEmailDays = nullptr;
    QCheckBox* chkEmailManager = nullptr;
    QCheckBox* chkEmailSpecialist = nullptr;
    QCheckBox* chkEmailClient = nullptr;
    QCheckBox* chkCreateIssue = nullptr;
    QLineEdit* txtIssueDays = nullptr;
    QComboBox* cmbPriority = nullptr;
    QCheckBox* chkCloseIssue = nullptr;
    QLineEdit* txtNotes = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExit = nullptr;
    // The rows as the grid shows them (grid row r is alerts_[r - 1]).
    QList<data::Alert> alerts_;
    // The chosen row's version as the grid read it, so a save never overwrites a change
    // made meanwhile by another copy.
    int loadedVersion_ = -1;
};
