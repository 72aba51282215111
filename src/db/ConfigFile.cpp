#include "db/ConfigFile.h"

#include <QFile>

namespace db {

bool parseConfigText(const QString& text, QStringList& fields)
{
    fields.clear();
    int i = 0;
    const int n = text.size();
    while (fields.size() < 5) {
        if (i >= n)
            break;
        // Skip blanks (not line ends) before the field.
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
            ++i;
        QString value;
        if (i < n && text[i] == QLatin1Char('"')) {
            const int close = text.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) {
                value = text.mid(i + 1);
                i = n;
            } else {
                value = text.mid(i + 1, close - i - 1);
                i = close + 1;
            }
            // Anything up to the separator after a closing quote is not part of the value.
            while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                ++i;
        } else {
            const int start = i;
            while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                ++i;
            value = text.mid(start, i - start).trimmed();
        }
        fields << value;
        if (i < n) {
            if (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++i; // the separator
        }
    }
    return fields.size() >= 5;
}

bool readConfigFile(const QString& path, ConfigFile& config, QString& error)
{
    QFile f(path);
    if (!f.exists()) {
        error = QStringLiteral("The configuration file \"%1\" was not found.").arg(path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("The configuration file \"%1\" cannot be read: %2").arg(path, f.errorString());
        return false;
    }
    QStringList fields;
    if (!parseConfigText(QString::fromUtf8(f.readAll()), fields)) {
        error = QStringLiteral("The configuration file \"%1\" holds %2 field(s); it needs five "
                               "(the connection string is the third, the document folder the fifth).")
                    .arg(path).arg(fields.size());
        return false;
    }
    config.connectionString = fields.at(2);
    config.documentFolder = fields.at(4);
    return true;
}

} // namespace db
