/*
 * Shows the about box: the main window's background picture as its icon, the title and version set
 * in Form_Load, and two buttons. OK is both the default and the cancel button and closes the
 * window. System Info asks GetKeyValue for the tool's path, then for a folder that holds it, and
 * starts whatever it finds as a detached process. When neither lookup yields a path, or the start
 * fails, it shows a message instead.
 */
#include "core/frmAbout.h"

#include "core/Forms.h"
#include "core/MDI.h"
#include "core/modMain.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr qint32 HKEY_LOCAL_MACHINE = qint32(0x80000002);
}

frmAbout::frmAbout(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmAbout");

    picIcon = new QLabel(this);
    picIcon->setObjectName("picIcon");
    // Scaled to fit 89 by 80 pixels while keeping its proportions.
    picIcon->setPixmap(MdiClientArea::backgroundPicture().scaled(89, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName("lblTitle");
    QFont big = lblTitle->font();
    // The title's font is 1.6 times the label's usual size, in bold.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName("lblVersion");
    lblDescription = new QLabel("Designed and Written By:\nThe Ferrow development team", this);
    lblDescription->setObjectName("lblDescription");
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdSysInfo = new QPushButton("&System Info...", this);
    cmdSysInfo->setObjectName("cmdSysInfo");

    auto* text = new QVBoxLayout;
    text->addWidget(lblTitle);
    text->addWidget(lblVersion);
    text->addSpacing(10);
    text->addWidget(lblDescription);
    text->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(bottom);

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    forms::setDefaultButton(this, cmdOK);
    forms::setCancelButton(this, cmdOK);
    Form_Load();
}

void frmAbout::Form_Load()
{
    setWindowTitle("About Screen");
    lblVersion->setText("Version 2.7 12/2/2010");
    lblTitle->setText("Ferrow");
    // The width is at least 420 pixels, and wider when the layout needs it; the height comes from
    // the layout alone.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

void frmAbout::cmdOK_Click() { close(); }

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

void frmAbout::StartSysInfo()
{
    QString path;
    if (!GetKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", path)) {
        QString folder;
        // This is the fallback: a folder value, accepted only when the tool's file exists inside
        // it.
        if (GetKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", folder) &&
            modMain::FileExists(folder + "/MSINFO32.EXE"))
            path = folder + "/MSINFO32.EXE";
    }
    // GetKeyValue answers "not found" for every key, so path stays empty and the message below is
    // shown.
    if (!path.isEmpty() && QProcess::startDetached(path, {}))
        return;
    ferrow::msgBox("System Information Is Unavailable At This Time", ferrow::vbOKOnly, "Ferrow");
}

bool frmAbout::GetKeyValue(qint32 keyRoot, const QString& keyName, const QString& subKeyRef, QString& keyVal)
{
    Q_UNUSED(keyRoot);
    Q_UNUSED(keyName);
    Q_UNUSED(subKeyRef);
    // keyVal is emptied too, so a caller never sees a stale value.
    keyVal.clear();
    return false;
}
