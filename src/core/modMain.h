#pragma once
// The program-wide state and the procedures every window shares.
#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;
class QWidget;

namespace modMain {

// --- start-up, configuration, connection ------------------------------------------------
int Main(int argc, char** argv);     // the entry point (QApplication already exists)
bool ReadConfigFile();                // false (after reporting) when the file is unusable
bool OpenConnection();
void CloseConnection();
void LoadCompanySettings();
void ExitApplication();

// Parses the five fields of a config.txt text; false when fewer than five.
bool ParseConfigText(const QString& text, QStringList& fields);

extern QString ConnectionString;
extern QString DocumentFolder;
extern QString ExecutableFolder;      // where config.txt is looked for

// --- company settings --------------------------------------------------------------------
extern QString CompanyName, CompanyAddress1, CompanyAddress2, CompanyCity, CompanyState,
    CompanyZip, CompanyPhone, CompanyFax, CompanyEmail, CompanyWebsite;
extern double KeyPressDelay;
extern double TaxRate;
extern qint32 FilePreviewMaxSize;

// --- open-form flags -------------------------------------------------------------------------
extern bool ContractEntryOpen;
extern bool CalendarNavigatorOpen;

// --- the logged-in user ----------------------------------------------------------------------
extern qint64 UserID;                 // 0 before login
extern QString UserName;
extern QString UserType;

// True at once for the user type "Admin"; otherwise when UserPermission links UserID to the
// Permission of that name.
bool HasPermission(const QString& permissionName);
// Shows "You do not have permission to view this record." titled "Invalid Permission".
void ShowNoViewPermission();

// --- shared procedures ---------------------------------------------------------------------
double SafeParseNumber(const QString& text);
QString GetCustomerName(qint64 customerId);
QString GetEmployeeName(qint64 employeeId);
double GetTaskPrice(qint64 customerId, qint64 taskTypeId);
QString GetTaskQBItemName(qint64 taskTypeId);
void UpdateInvoiceQBID(qint64 invoiceId, const QString& qbId);
bool FileExists(const QString& path);

// Makes a combo box searchable by typing (the shared type-ahead).
void InstallTypeAhead(QComboBox* combo);

// Lookup pairs: a combo (or list) whose items carry the ID as item data.
// Fills from "SELECT ID, Name ..." (first column the ID, second the shown text).
void FillLookup(QComboBox* combo, const QString& sql, const QVariantList& params = {});
void FillLookup(QListWidget* list, const QString& sql, const QVariantList& params = {});
// Selects the item whose ID equals id (no selection when absent); returns whether found.
bool SelectLookupID(QComboBox* combo, qint64 id);
// The ID of the chosen item, 0 when none.
qint64 LookupID(const QComboBox* combo);

// Selects all text of line edits when they take the focus (installed on a form).
void InstallSelectAllOnFocus(QWidget* form);

} // namespace modMain
