#pragma once
// The main window: holds every other window as a child, carries the menus (each item asks
// its permission when chosen) and the status bar with the user, the time and the date.
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>

class QAction;
class QLabel;
class QMenu;
class QTimer;

// The client area: light grey, with the program's picture kept centred behind the windows.
class MdiClientArea : public QMdiArea {
    Q_OBJECT
public:
    explicit MdiClientArea(QWidget* parent = nullptr);
    // Where the picture is drawn, in viewport coordinates.
    QRect backgroundImageRect() const;
    static QPixmap backgroundPicture();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap picture_;
};

class MDI : public QMainWindow {
    Q_OBJECT
public:
    explicit MDI(QWidget* parent = nullptr);
    ~MDI() override;

    QMdiArea* mdiArea() const { return area_; }
    MdiClientArea* clientArea() const { return area_; }

    // Before login: every menu entry and the status bar disabled, but "File" and "Exit".
    void LockUntilLogin();
    // After a successful login: everything enabled, the user name in the first panel.
    void UnlockForUser(const QString& userName);

    // The text of status-bar panel 1..3.
    QString panelText(int panel) const;

    // The menu items that open a window, by item name: permission names and form class.
    struct MenuEntry {
        const char* name;
        const char* caption;
        const char* permission;    // a perm:: name; null: asks nothing
        const char* orPermission;  // the second name of the two "or" items
        const char* form;          // class name, or null for Exit
    };
    static const QList<MenuEntry>& menuEntries();

    // What a menu item does when chosen (public so the menu table can be driven in tests).
    void menuItemChosen(const QString& itemName);

protected:
    void closeEvent(QCloseEvent* e) override;

private slots:
    void CompanyInfo_Click();
    void mnuAutomationServer_Click();
    void Exit_Click();
    void mnuServiceContractEntry_Click();
    void mnuDocumentManager_Click();
    void mnuCalendarNavigator_Click();
    void mnuEventEtnry_Click();
    void mnuTimeNavigator_Click();
    void mnuTimeEntry_Click();
    void BillingNavigator_Click();
    void QBSync_Click();
    void mnuCustomerContactType_Click();
    void mnuCustomerContactTaskType_Click();
    void mnuCustomerEntry_Click();
    void mnuCustomerType_Click();
    void mnuDrugTestType_Click();
    void mnuEmployeeEntry_Click();
    void mnuEmployeeTimeTypeEntry_Click();
    void OnsiteContractReportTemplate_Click();
    void mnuRegistrationDocumentType_Click();
    void mnuVehicleType_Click();
    void mnuEmployeeTimeReport_Click();
    void About_Click();
    void updateClock();

private:
    void buildMenus();
    QMenu* addMenu(QMenu* parent, const char* name, const char* caption);
    void setAllEnabled(bool enabled);

    MdiClientArea* area_;
    QList<QMenu*> menus_;
    QList<QAction*> items_;
    QLabel* panels_[3] = {nullptr, nullptr, nullptr};
    QTimer* clock_;
};

// Shows a window that no part of this version provides.
void showWindowNotAvailable(const QString& className);
