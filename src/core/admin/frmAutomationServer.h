#pragma once
// The alert settings: the rows of AutomationServer_Alert that the outside alerting service
// reads. The database supplies the rows; this window only changes them.
#include "core/UnsavedChanges.h"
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

class frmAutomationServer : public QWidget, public core::UnsavedChanges {
    Q_OBJECT
public:
    explicit frmAutomationServer(QWidget* parent = nullptr);

    // The alert chosen in the grid as read (id 0: none chosen), and as the boxes show it now (a
    // day count that is no number counts as none).
    const data::Alert& storedAlert() const { return alert_; }
    data::Alert shownAlert() const;

    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override;
    bool saveUnsavedChanges() override { return save(); }

protected:
    void closeEvent(QCloseEvent* e) override;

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
    bool save();
    // The fields show the chosen alert (or nothing) as read: nothing is changed.
    void markUnchanged();
    // The texts of the two day boxes: a text that is no count reads as none.
    QStringList dayTexts() const;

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
    // The rows as the grid shows them (grid row r is alerts_[r - 1]; the grid does not sort).
    QList<data::Alert> alerts_;
    // The chosen row as the grid read it (its version, so a save never overwrites a change
    // made meanwhile by another copy); the ID box only shows its ID.
    data::Alert alert_;
    data::Alert unchanged_;
    QStringList unchangedDays_;
};
