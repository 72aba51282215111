#pragma once
// The program-wide state and the procedures every window shares.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "data/Lookup.h"
#include "db/Permissions.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QWidget;

namespace modMain {

// --- start-up, configuration, connection ------------------------------------------------
int Main(int argc, char** argv);     // the entry point (QApplication exists, the windows are registered)
bool ReadConfigFile();                // false (after reporting) when the file is unusable
bool OpenConnection();
void CloseConnection();
void LoadCompanySettings();
void ExitApplication();

// Parses the five fields of a config.txt text; false when fewer than five.
bool ParseConfigText(const QString& text, QStringList& fields);

extern QString ConnectionString;
extern QString DocumentFolder;
extern QString ExecutableFolder;      // where config.txt is looked for first

// Start-up up to the login window (everything Main does before the event loop): config,
// connection, company settings, the second-copy check, the main window
// locked until login, the login window. False when start-up stopped (already reported).
bool StartUp();
// The part of StartUp after the connection is open (from loading the company settings on).
bool StartUpConnected();
// The text of the last start-up failure reported (empty when none).
QString LastStartupError();
// Called before the QApplication exists: without any display, start-up failures go to
// standard error instead of a message box (Qt then runs on its offscreen platform).
void PrepareDisplay();
// True when no window can be seen (offscreen or minimal platform).
bool Headless();

// The second-copy check: true while this process holds the instance lock of its config.txt.
// The lock lives in the user's private runtime folder, named by the real user ID and the
// config.txt; without such a folder there is no lock to take, every copy runs, and the log
// says why.
bool AcquireInstanceLock();
// Empty when there is no such folder; whyNone then names the folder and what is wrong with it.
QString InstanceLockPath(QString* whyNone = nullptr);
void ReleaseInstanceLock();

// --- company settings --------------------------------------------------------------------
extern QString CompanyName, CompanyAddress1, CompanyAddress2, CompanyCity, CompanyState,
    CompanyZip, CompanyPhone, CompanyFax, CompanyEmail, CompanyWebsite;
extern double KeyPressDelay;
extern double TaxRate;
extern qint32 FilePreviewMaxSize;

// --- the logged-in user ----------------------------------------------------------------------
extern qint64 UserID;                 // 0 before login
extern QString UserName;
extern QString UserType;

// Sets the three values as a successful login does (tests; the login window).
void SetUser(qint64 id, const QString& userName, const QString& userType);

// The permission check: true at once for the user type "Admin"; otherwise when UserPermission
// links UserID to the Permission of that name. HasPermission takes a permission the program
// names (a perm:: constant), as every check the program makes does; HasPermissionNamed takes
// a name read from the database at run time (the employee editor's lists).
bool HasPermissionNamed(const QString& permissionName);
inline bool HasPermission(perm::Name permission) { return HasPermissionNamed(permission.str()); }
// Shows "You do not have permission to view this record." titled "Invalid Permission".
void ShowNoViewPermission();

// This computer's name, kept with every login attempt and log-off: failed attempts hold a name
// back only at the workstation where they were typed. SetWorkstationName stands in another
// name (a test acting as a second workstation); an empty one gives back the computer's own.
QString WorkstationName();
void SetWorkstationName(const QString& name);

// The login log that stands in for the EmployeeLogin / EmployeeLogoff procedures.
// typedName: the user name as typed at the login window (the logged-in user's otherwise).
void RecordEmployeeLogin(const QString& typedName = QString());
void RecordEmployeeLogoff();

// --- shared procedures ---------------------------------------------------------------------
double SafeParseNumber(const QString& text);
// Whether SafeParseNumber reads text as a number rather than giving its 0 for anything else:
// not empty, and a number in the user's locale. A box whose value is stored as a number
// refuses other text, so a word never goes in as 0.
bool IsNumberText(const QString& text);
// -1, 0 or 1 as the first date falls on an earlier, the same or a later calendar day than
// the second (times of day do not count). A text that is no date counts as the earliest day.
int CompareDates(const QString& first, const QString& second);
int CompareDates(const QDateTime& first, const QDateTime& second);
// Reads "12/2/2010", "12/2/2010 3:04:05 PM" or ISO text; invalid when it is none of these.
QDateTime ParseDateText(const QString& text);
QString GetCustomerName(qint64 customerId);
QString GetEmployeeName(qint64 employeeId);
// Days of leave of that kind the employee used: no leave is recorded anywhere, so always "0".
QString GetEmployeeTimeUsed(qint64 employeeId, const QString& timeTypeName);
bool FileExists(const QString& path);

// The leading number of a text as the key-press delay check reads it: blanks, tabs and
// line ends are ignored anywhere, "." is the decimal point, &H / &O read hexadecimal and
// octal, reading stops at the first character that cannot continue the number; 0 when the
// text does not begin with a number.
double LeadingNumber(const QString& text);

// Makes a combo box searchable by typing (the shared type-ahead).
void InstallTypeAhead(QComboBox* combo);
// The type-ahead's handling of one typed character (what the key filter calls).
void ComboTypeAhead(QComboBox* combo, const QString& keyText);
// Forgets the current search (tests).
void ResetTypeAhead();

// Lookup pairs: a combo (or list) whose items carry the ID as item data, filled from a list
// the data layer read, in one step and with nothing chosen (no change handling runs).
void FillLookup(QComboBox* combo, const data::LookupList& items);
// Lets `combo` show the items of `owner`: filling the owner fills both, each with nothing
// chosen.
void ShareLookup(QComboBox* combo, QComboBox* owner);
void FillLookup(QListWidget* list, const data::LookupList& items);
// Selects the item whose ID equals id (no selection when absent); returns whether found.
bool SelectLookupID(QComboBox* combo, qint64 id);
// The entry of a lookup pair holding that ID; -1 when none does.
int LookupIndex(const QComboBox* combo, qint64 id);
bool SelectLookupID(QListWidget* list, qint64 id);
// The ID of the chosen item, 0 when none.
qint64 LookupID(const QComboBox* combo);
qint64 LookupID(const QListWidget* list);
// The IDs of every selected item of a multi-select list, in list order.
QList<qint64> SelectedLookupIDs(const QListWidget* list);
// Selects (adds to the selection) every item of a multi-select list whose ID is in ids.
void SelectLookupIDs(QListWidget* list, const QList<qint64>& ids);
// Adds an entry that the filling query did not return (a stored ID no longer listed).
void AddLookupEntry(QComboBox* combo, qint64 id, const QString& name);
// Fills a state list from the State table, in order.
void FillStates(QComboBox* combo);
// Fills several state lists from one query.
void FillStates(const QList<QComboBox*>& combos);

// Selects all text of line edits when they take the focus (installed on a form).
void InstallSelectAllOnFocus(QWidget* form);
// The same for one box.
void SelectAllOnFocus(QLineEdit* edit);

} // namespace modMain
