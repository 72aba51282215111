#pragma once
// The version of this build, as the package names it: the release version, and for a build from
// a git checkout the commit's place in history and its short hash ("0.1+git390.5b81b56"), so a
// build of a later commit is always the higher version. Written when the build runs
// (cmake/FerrowVersion.cmake), so a rebuild after a new commit carries the new one.
#include <QString>

namespace ferrow {

const char* version();
// Why the version is the release version alone (the build was not made in a git checkout);
// empty otherwise.
const char* versionNote();

// What a program's --version prints: "ferrow-admin 0.1+git390.5b81b56", or the release version
// followed by the note in brackets.
QString versionLine(const QString& program);

} // namespace ferrow
