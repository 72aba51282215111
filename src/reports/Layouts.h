#pragma once
// The sixteen report layouts, as descriptions the report engine lays out.
#include "report/Report.h"

#include <QStringList>

namespace reports {

// The layout of that name (crptInvoiceReport, ...). Throws ferrow::report::ReportError for a
// name no layout has.
const ferrow::report::Layout& layout(const QString& name);

// Every layout's name.
QStringList layoutNames();

// A stored value as the reports print it (dates and amounts as the program shows them).
QString formatValue(const QVariant& value, ferrow::report::Format format);

} // namespace reports
