#pragma once
// config.txt: five fields separated by commas or line ends in any mix. Blanks before a field
// are skipped; a field that begins with a double quote runs to the next double quote.
// Field 3 is the connection string, field 5 the document folder.
#include <QString>
#include <QStringList>

namespace db {

// Reads up to five fields from text; returns false when there are fewer than five.
bool parseConfigText(const QString& text, QStringList& fields);

struct ConfigFile {
    QString connectionString;
    QString documentFolder;
};

// Reads the file; on failure returns false and sets error to a message naming the file.
bool readConfigFile(const QString& path, ConfigFile& config, QString& error);

} // namespace db
