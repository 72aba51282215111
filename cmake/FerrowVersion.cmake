# The version of a build, worked out when the build runs (not only when it is configured), so a
# rebuild after a new commit carries the new one:
#   RELEASE+gitCOUNT.HASH   from a git checkout: COUNT is the commit's place in history (the
#                           number of commits up to it), so a later commit's build always has the
#                           higher Debian version and installs over an earlier one;
#   RELEASE                 from a source tree without git (unpacked from an archive), said so.
# Writes, each only when its content changes (so nothing is rebuilt while the version stays):
#   OUTPUT_DIR/Version.cpp            the version the programs print
#   OUTPUT_DIR/cpack-version.cmake    the package's version, read by cpack
#   OUTPUT_DIR/changelog              packaging/changelog with a first entry naming this version
#   cmake -DSOURCE_DIR=... -DRELEASE=0.1 -DOUTPUT_DIR=... -P cmake/FerrowVersion.cmake
cmake_minimum_required(VERSION 3.25)

set(version "${RELEASE}")
set(from_git false)
set(reason "")
find_program(GIT_EXECUTABLE git)
if(NOT GIT_EXECUTABLE)
  set(reason "git is not installed")
else()
  # The source folder must be a checkout's top, not an unpacked tree inside someone else's.
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" source_real)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
  endif()
  if(failed OR NOT top STREQUAL source_real)
    set(reason "the source is not a git checkout")
  else()
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-list --count HEAD
                    OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" log -1 --format=%h%n%cD --abbrev=7
                    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed2 ERROR_QUIET)
    if(failed OR failed2 OR NOT count MATCHES "^[0-9]+$")
      set(reason "git could not read the checkout's history")
    else()
      string(REPLACE "\n" ";" head "${head}")
      list(GET head 0 hash)
      list(GET head 1 commit_date)
      set(version "${RELEASE}+git${count}.${hash}")
      set(from_git true)
    endif()
  endif()
endif()

# Writes content to path only when it differs, so the file's time (and what depends on it)
# moves only with the version.
function(write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

if(from_git)
  set(note "")
else()
  set(note "built outside a git checkout (${reason}): the release version alone")
endif()
write_if_changed("${OUTPUT_DIR}/Version.cpp"
"// Written by cmake/FerrowVersion.cmake at build time.
#include \"version/Version.h\"

namespace ferrow {
const char* version() { return \"${version}\"; }
const char* versionNote() { return \"${note}\"; }
} // namespace ferrow
")
write_if_changed("${OUTPUT_DIR}/cpack-version.cmake"
"set(CPACK_PACKAGE_VERSION \"${version}\")
set(CPACK_DEBIAN_PACKAGE_VERSION \"${version}\")
")

# The package's changelog names the version it was built at: the release's entries, and before
# them one for this commit when the version is not the last entry's own.
file(READ "${SOURCE_DIR}/packaging/changelog" changelog)
string(REGEX MATCH "^ferrow \\(([^)]*)\\)" first "${changelog}")
if(NOT CMAKE_MATCH_1 STREQUAL version)
  if(from_git)
    set(change "Built from commit ${hash}, number ${count} in its history.")
    set(date "${commit_date}")
  else()
    set(change "Built from a source tree without git history.")
    string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  endif()
  string(REGEX MATCH "\n( -- [^>]*>)" maintainer "${changelog}")
  set(maintainer "${CMAKE_MATCH_1}")
  set(changelog "ferrow (${version}) unstable; urgency=medium\n\n  * ${change}\n\n${maintainer}  ${date}\n\n${changelog}")
endif()
write_if_changed("${OUTPUT_DIR}/changelog" "${changelog}")

if(NOT from_git)
  message(STATUS "Ferrow version ${version}: ${note}")
elseif(VERBOSE_VERSION)
  message(STATUS "Ferrow version ${version}")
endif()
