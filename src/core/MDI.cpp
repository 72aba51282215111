/*
 * Builds the program's main window. It has a client area that paints a drawn picture centred
 * behind the child windows, menus generated from two static tables, and a status bar whose three
 * panels show the user, the time and the date. The constructor registers the window as
 * MDI::current() and hands its area to forms::setWorkArea; the destructor clears both only while
 * this window is still the registered one. Every menu item goes through menuItemChosen, which
 * finds its table entry, checks its permissions and loads the form by class name. Closing asks
 * about unsaved changes in every child before closing them all.
 */
#include "core/MDI.h"

#include <QGuiApplication>
#include <QScreen>

#include "core/Forms.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "db/Values.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"

#include <QApplication>
#include <QHash>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

namespace {

const QColor kBackground(0xC0, 0xC0, 0xC0);

// A QPointer, so current() yields null once the window is destroyed.
QPointer<MDI> theMainWindow;

// Menu captions are shown as written; "&" in a caption is a character, not a mnemonic.
QString menuText(const char* caption) { return QString::fromUtf8(caption).replace("&", "&&"); }

} // namespace

// --- client area --------------------------------------------------------------------------

MdiClientArea::MdiClientArea(QWidget* parent) : QMdiArea(parent), picture_(backgroundPicture())
{
    setObjectName("MDIClient");
    setBackground(kBackground);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QRect MdiClientArea::backgroundImageRect() const
{
    // Centres the picture in the viewport. For a 800x600 viewport and the 178x161 picture, the
    // top-left is (400-89, 300-80) = (311, 220), because integer division takes 161/2 as 80.
    const QSize area = viewport()->size();
    const QSize pic = picture_.size();
    return QRect(QPoint(area.width() / 2 - pic.width() / 2, area.height() / 2 - pic.height() / 2), pic);
}

void MdiClientArea::paintEvent(QPaintEvent* e)
{
    // The base class paints first so its grey fill does not cover the picture drawn after it.
    QMdiArea::paintEvent(e);
    QPainter p(viewport());
    p.drawPixmap(backgroundImageRect().topLeft(), picture_);
}

// The program's picture: a truck on a grey field, drawn here so it needs no image file.
QPixmap MdiClientArea::backgroundPicture()
{
    // The field is transparent, so only the shapes show over the grey area; the same pixmap also
    // serves as the application icon.
    QPixmap pm(178, 161);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    // A shield behind the truck.
    QPainterPath shield;
    shield.moveTo(89, 6);
    shield.lineTo(160, 24);
    shield.cubicTo(160, 90, 130, 130, 89, 150);
    shield.cubicTo(48, 130, 18, 90, 18, 24);
    shield.closeSubpath();
    p.setPen(QPen(QColor(40, 60, 100), 3));
    p.setBrush(QColor(70, 100, 150));
    p.drawPath(shield);

    // Trailer and cab.
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(QColor(235, 235, 235));
    p.drawRoundedRect(QRectF(34, 52, 74, 40), 3, 3);
    p.setBrush(QColor(200, 40, 40));
    QPainterPath cab;
    cab.moveTo(110, 92);
    cab.lineTo(110, 60);
    cab.lineTo(130, 60);
    cab.lineTo(144, 76);
    cab.lineTo(144, 92);
    cab.closeSubpath();
    p.drawPath(cab);
    p.setBrush(QColor(190, 220, 245));
    QPainterPath window;
    window.moveTo(116, 64);
    window.lineTo(128, 64);
    window.lineTo(138, 76);
    window.lineTo(116, 76);
    window.closeSubpath();
    p.drawPath(window);

    // Wheels.
    p.setBrush(QColor(25, 25, 25));
    // Each wheel is drawn in two passes around the same centres: a dark tyre of radius 8, then a
    // grey hub of radius 3 over it.
    for (int x : {48, 66, 96, 130})
        p.drawEllipse(QPointF(x, 96), 8, 8);
    p.setBrush(QColor(160, 160, 160));
    for (int x : {48, 66, 96, 130})
        p.drawEllipse(QPointF(x, 96), 3, 3);

    // The name.
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(18);
    p.setFont(f);
    p.setPen(Qt::white);
    // The text box spans x 18 to 160, the shield's width, so the name is centred across it.
    p.drawText(QRectF(18, 108, 142, 26), Qt::AlignCenter, "Ferrow");
    return pm;
}

// --- main window --------------------------------------------------------------------------

const QList<MDI::Menu>& MDI::menus()
{
    // Parents must come before their submenus: buildMenus looks up each parent in the menus it has
    // already built. "mnuEmployee" therefore follows "mnuReports"; placed earlier, it would find
    // no parent and be added to the menu bar.
    static const QList<Menu> list = {
        {"File", "File", nullptr},
        {"mneServiceContracts", "Service Contracts", nullptr},
        {"mnuCalendar", "Calendar", nullptr},
        {"mnuEmployeeTime", "Employee Time", nullptr},
        {"Financial", "Financial", nullptr},
        {"mnuAdmin", "Administrative", nullptr},
        {"mnuReports", "Reports", nullptr},
        {"mnuEmployee", "Employee Reports", "mnuReports"},
        {"Help", "Help", nullptr},
    };
    return list;
}

const QList<MDI::MenuEntry>& MDI::menuEntries()
{
    // Each entry names its menu in the last field. An entry with a null form is the Exit entry.
    // The two entries with a second permission ("Service Contract Entry/Edit" and "Client
    // Entry/Edit") open read-only when the user holds only the first permission.
    static const QList<MenuEntry> entries = {
        {"CompanyInfo", "Setup", perm::CompanyInfo.text, nullptr, "frmCompanyInfo", "File"},
        {"mnuAutomationServer", "Automation Server", perm::CompanyInfo.text, nullptr, "frmAutomationServer", "File"},
        {"Exit", "Exit", nullptr, nullptr, nullptr, "File"},
        {"mnuServiceContractEntry", "Service Contract Entry/Edit", perm::ServiceContractView.text,
         perm::ServiceContractEntryEdit.text, "frmContractEntry", "mneServiceContracts"},
        {"mnuDocumentManager", "Document Manager",
         perm::DocumentManager.text, nullptr, "frmDocManager", "mneServiceContracts"},
        {"mnuCalendarNavigator", "Calendar Navigator",
         perm::CalendarNavigator.text, nullptr, "frmCalendarNavigator", "mnuCalendar"},
        {"mnuEventEtnry", "Event Entry",
         perm::CalendarEventEntryEdit.text, nullptr, "frmCalendarEvent", "mnuCalendar"},
        {"mnuTimeNavigator", "Time Navigator",
         perm::EmployeeTimeNavigator.text, nullptr, "frmEmployeeTimeNavigator", "mnuEmployeeTime"},
        {"mnuTimeEntry", "Time Entry/Edit",
         perm::EmployeeTimeEntryEdit.text, nullptr, "frmTimeEntry", "mnuEmployeeTime"},
        {"BillingNavigator", "Billing Navigator",
         perm::BillingNavigator.text, nullptr, "frmBillingNavigator", "Financial"},
        {"QBSync", "QB Sync", perm::QBSync.text, nullptr, "frmQBSync", "Financial"},
        {"mnuCustomerContactType", "Client Contact Type Entry/Edit",
         perm::AdministrativeItemEntryEdit.text, nullptr, "frmCustomerContactTypeEntry", "mnuAdmin"},
        {"mnuCustomerContactTaskType", "Client Contact Task Type Entry/Edit",
         perm::AdministrativeItemEntryEdit.text, nullptr, "frmCustomerContactTaskTypeEntry", "mnuAdmin"},
        {"mnuCustomerEntry", "Client Entry/Edit",
         perm::ClientView.text, perm::ClientEntryEdit.text, "frmCustomerEntry", "mnuAdmin"},
        {"mnuCustomerType", "Client Type Entry/Edit",
         perm::AdministrativeItemEntryEdit.text, nullptr, "frmCustomerTypeEntry", "mnuAdmin"},
        {"mnuDrugTestType", "Drug & Alcohol Test Type Entry/Edit",
         perm::AdministrativeItemEntryEdit.text, nullptr, "frmDrugTestTypeEntry", "mnuAdmin"},
        {"mnuEmployeeEntry", "Employee Entry/Edit",
         perm::EmployeeEntryEdit.text, nullptr, "frmEmployeeEntry", "mnuAdmin"},
        {"mnuEmployeeTimeTypeEntry", "Employee Time Type Entry/edit",
         perm::AdministrativeItemEntryEdit.text, nullptr, "frmEmployeeTimeTypeEntry", "mnuAdmin"},
        {"OnsiteContractReportTemplate", "Onsite Contract Report Template",
         perm::OnsiteContractReportEdit.text, nullptr, "frmOnsiteReportTemplate", "mnuAdmin"},
        {"mnuRegistrationDocumentType", "Registration Document Type Entry/Edit",
         perm::AdministrativeItemEntryEdit.text, nullptr, "frmRegistrationDocumentTypeEntry", "mnuAdmin"},
        {"mnuVehicleType", "Vehicle Type Entry/Edit",
         perm::AdministrativeItemEntryEdit.text, nullptr, "frmVehicleTypeEntry", "mnuAdmin"},
        {"mnuEmployeeTimeReport", "Employee Time Report",
         perm::ReportEmployeeTime.text, nullptr, "frmEmployeeTimeReport", "mnuEmployee"},
        {"About", "About", nullptr, nullptr, "frmAbout", "Help"},
    };
    return entries;
}

MDI::MDI(QWidget* parent) : QMainWindow(parent), area_(new MdiClientArea(this)), clock_(new QTimer(this))
{
    setObjectName("MDI");
    setWindowTitle("Ferrow");
    QApplication::setWindowIcon(QIcon(MdiClientArea::backgroundPicture()));
    setCentralWidget(area_);
    buildMenus();

    auto* bar = new QStatusBar(this);
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(bar);
        // The user name is shown as stored, never read as markup.
        panels_[i]->setTextFormat(Qt::PlainText);
        panels_[i]->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i + 1));
        panels_[i]->setFrameShape(QFrame::StyledPanel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        panels_[i]->setContentsMargins(6, 0, 6, 0);
        // The user-name panel gets a wider minimum (200) than the time and date panels (90).
        panels_[i]->setMinimumWidth(i == 0 ? 200 : 90);
        // No panel stretches: the space to their left shows the passing messages
        // (core::showStatus), which a stretching panel would squeeze to nothing.
        bar->addPermanentWidget(panels_[i]);
    }
    panels_[1]->setAlignment(Qt::AlignCenter);
    panels_[2]->setAlignment(Qt::AlignCenter);
    setStatusBar(bar);
    // The clock is filled once at once, so the panels are not empty during the first second before
    // the timer fires.
    updateClock();
    connect(clock_, &QTimer::timeout, this, &MDI::updateClock);
    // It ticks every 1000 ms; the time shows only minutes, so the text visibly changes at most
    // once a minute.
    clock_->start(1000);

    // The windows inside are large (the contract workspace is over 1200 pixels wide): the
    // main window takes the whole screen, as it does when a window manager maximises it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    else
        resize(1100, 760);
    // Registered last, once the area and the menus exist, so forms loaded through forms:: find a
    // complete main window.
    theMainWindow = this;
    forms::setWorkArea(area_);
}

MDI::~MDI()
{
    // A later MDI replaces theMainWindow, so destroying an older one leaves the newer one and its
    // work area in place.
    if (theMainWindow == this) {
        theMainWindow = nullptr;
        forms::setWorkArea(nullptr);
    }
}

MDI* MDI::current() { return theMainWindow.data(); }

void MDI::buildMenus()
{
    menuBar()->setObjectName("MenuBar");
    QHash<QByteArray, QMenu*> byName;
    for (const Menu& m : menus()) {
        QMenu* parent = m.parent ? byName.value(m.parent) : nullptr;
        // Submenus go into their parent menu, top-level menus onto the bar; menuText doubles "&",
        // so captions such as "Drug & Alcohol" show the ampersand.
        QMenu* menu = parent ? parent->addMenu(menuText(m.caption)) : menuBar()->addMenu(menuText(m.caption));
        menu->setObjectName(m.name);
        menu->menuAction()->setObjectName(m.name);
        menus_ << menu;
        byName.insert(m.name, menu);
    }
    for (const MenuEntry& e : menuEntries()) {
        QMenu* menu = byName.value(e.menu);
        // Every entry must name a menu listed in menus(); the assertion reports the item's name
        // when one does not.
        Q_ASSERT_X(menu, "MDI", e.name);
        QAction* a = menu->addAction(menuText(e.caption));
        a->setObjectName(e.name);
        // Only the name is captured; menuItemChosen looks the entry up again by that name.
        const QString name = QString::fromLatin1(e.name);
        connect(a, &QAction::triggered, this, [this, name] { menuItemChosen(name); });
        items_ << a;
    }
}

void MDI::setAllEnabled(bool enabled)
{
    for (QMenu* m : menus_)
        m->menuAction()->setEnabled(enabled);
    for (QAction* a : items_)
        a->setEnabled(enabled);
    statusBar()->setEnabled(enabled);
}

void MDI::LockUntilLogin()
{
    setAllEnabled(false);
    // The order matters: everything is disabled first, then only "File" and "Exit" are turned back
    // on.
    findChild<QMenu*>("File")->menuAction()->setEnabled(true);
    findChild<QAction*>("Exit")->setEnabled(true);
}

void MDI::UnlockForUser(const QString& userName)
{
    setAllEnabled(true);
    panels_[0]->setText(userName);
}

QString MDI::panelText(int panel) const
{
    // Panels 1 to 3 map to indices 0 to 2; any other number, such as 0 or 4, gives an empty
    // string.
    return panel >= 1 && panel <= 3 ? panels_[panel - 1]->text() : QString();
}

void MDI::updateClock()
{
    const QDateTime now = ferrow::clock().now();
    // An English locale keeps "AM" and "PM" whatever the system locale is; 14:05 shows as "2:05
    // PM".
    panels_[1]->setText(QLocale(QLocale::English).toString(now.time(), "h:mm AP"));
    panels_[2]->setText(db::formatDate(now.date()));
}

void MDI::closeEvent(QCloseEvent* e)
{
    // Every window with unsaved changes is asked first, so Cancel at any of them leaves every
    // window as it was. Then the children close one by one, each running its own close
    // handling without asking again; one that still refuses keeps the program running.
    if (!core::mayCloseAllWindows()) {
        e->ignore();
        return;
    }
    const core::ChangesAnswered answered;
    area_->closeAllSubWindows();
    // Any sub-window still open means its close handling refused, so the main window stays open.
    if (!area_->subWindowList().isEmpty()) {
        e->ignore();
        return;
    }
    e->accept();
}

void MDI::menuItemChosen(const QString& itemName)
{
    const MenuEntry* entry = nullptr;
    // A linear search of the table; if two entries shared a name, the last one would win.
    for (const MenuEntry& e : menuEntries())
        if (itemName == QLatin1String(e.name))
            entry = &e;
    if (!entry)
        return;
    // Only Exit has no form.
    if (!entry->form) {
        modMain::ExitApplication();
        return;
    }
    bool viewOnly = false;
    if (entry->permission) {
        bool allowed;
        // For example, view without edit opens the window read-only, edit alone or both opens it
        // editable, and neither refuses.
        if (entry->orPermission) {
            // Both are asked, the "View" name first; the window opens read-only on it alone.
            const bool view = modMain::HasPermission(perm::Name{entry->permission});
            const bool edit = modMain::HasPermission(perm::Name{entry->orPermission});
            allowed = view || edit;
            viewOnly = view && !edit;
        } else {
            allowed = modMain::HasPermission(perm::Name{entry->permission});
        }
        // Both a refused single permission and a refused pair end here with the same message.
        if (!allowed) {
            modMain::ShowNoViewPermission();
            return;
        }
    }
    const QString form = QString::fromLatin1(entry->form);
    // Checking the registry first tells the user the window is not available instead of loading
    // nothing.
    if (!forms::isRegistered(form)) {
        showWindowNotAvailable(form);
        return;
    }
    QVariantMap properties;
    // Only the two-permission items set "viewOnly"; the others pass an empty map.
    if (entry->orPermission)
        properties.insert("viewOnly", viewOnly);
    // An already open form comes back unchanged, so the new properties are not applied to it.
    // Unlike core::openWindow, nothing here restores or raises the frame.
    forms::loadByName(form, properties);
}

void showWindowNotAvailable(const QString& className)
{
    // The message is the same for every window, so the class name is not used.
    Q_UNUSED(className);
    ferrow::msgBox("This window is not available in this version of Ferrow.", ferrow::vbOKOnly,
                   "Not Available", ferrow::vbInformation);
}

