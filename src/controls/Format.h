#pragma once
// Numbers and dates as the user types them and as grids and formatted boxes show them.
#include <QDateTime>
#include <QString>

namespace ferrow {

// Reads text as a number the way amounts are typed: blanks around it, a leading sign or
// brackets for a negative, a dollar sign and thousands separators are accepted.
bool readNumber(const QString& text, double* value = nullptr);
// Amounts the user types (prices, bill amounts, pay rates): readNumber, and below a billion
// either way, far inside what the fixed-point money type holds exactly.
inline constexpr double kLargestAmount = 1e9;
bool readAmount(const QString& text, double* value = nullptr);
// Formats numeric text through a display format ("$#,##0.00", "#,##0.00;(#,##0.00)",
// "$#,###.##", "#,##0K", "(###) ###-####"); text that is not a number is returned as is.
// Rounds half away from zero on the number as written (2.675 shows 2.68).
QString formatNumber(const QString& text, const QString& format);
// Reads the date texts the program writes ("12/2/2010", "12/2/2010 3:04:05 PM") and ISO
// dates; invalid when the text is not a date.
QDateTime readDateText(const QString& text);
// Shows date text through a date format ("mm/dd/yyyy", "MMMM yyyy"); other text as is.
QString formatDateText(const QString& text, const QString& format);

} // namespace ferrow
