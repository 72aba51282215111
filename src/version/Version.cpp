/*
 * Builds the --version line from the program name, the build's version and any note.
 */
#include "version/Version.h"

namespace ferrow {

QString versionLine(const QString& program)
{
    QString line = program + QLatin1Char(' ') + QLatin1String(version());
    if (*versionNote())
        line += QStringLiteral(" (%1)").arg(QLatin1String(versionNote()));
    return line;
}

} // namespace ferrow
