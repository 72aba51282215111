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

    // The program's one main window (null before start-up has made it, and in tests of a
    // single form).
    static MDI* current();

    // The menus in their order: each item of menuEntries() goes into the menu it names.
    struct Menu {
        const char* name;
        const char* caption;
        const char* parent;        // the menu it sits in; null: the menu bar
    };
    static const QList<Menu>& menus();
    // The menu items in their order, by item name: permission names and form class.
    struct MenuEntry {
        const char* name;
        const char* caption;
        const char* permission;    // a perm:: name; null: asks nothing
        const char* orPermission;  // the second name of the two "or" items
        const char* form;          // class name, or null for Exit
        const char* menu;          // the name of the menu it is in
    };
    static const QList<MenuEntry>& menuEntries();

    // What a menu item does when chosen (public so the menu table can be driven in tests).
    void menuItemChosen(const QString& itemName);

protected:
    void closeEvent(QCloseEvent* e) override;

private slots:
    void updateClock();

private:
    void buildMenus();
    void setAllEnabled(bool enabled);

    MdiClientArea* area_;
    QList<QMenu*> menus_;
    QList<QAction*> items_;
    QLabel* panels_[3] = {nullptr, nullptr, nullptr};
    QTimer* clock_;
};

// Shows a window that no part of this version provides.
void showWindowNotAvailable(const QString& className);
