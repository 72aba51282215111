#pragma once
// The about box: the product, its version and who made it.
#include <QWidget>

class QLabel;
class QPushButton;

class frmAbout : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // Starts the system information tool, or says that there is none.
    void StartSysInfo();
    // Reads a text value of the system registry. This platform keeps no such registry, so the
    // answer is always "not found" with an empty value.
    bool GetKeyValue(qint32 keyRoot, const QString& keyName, const QString& subKeyRef, QString& keyVal);

private slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();

private:
    void Form_Load();

    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* picIcon;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;
};
