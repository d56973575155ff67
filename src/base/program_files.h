// Where the program finds its own files (the support image).
#ifndef VELMORA_BASE_PROGRAM_FILES_H
#define VELMORA_BASE_PROGRAM_FILES_H

#include <QString>

namespace velmora {

// The directory of the program's own files: the executable's directory when it holds resources/ (a build
// tree), otherwise <prefix>/share/velmora beside an installed bin/ when that exists, otherwise the bundle's
// Contents/Resources when the executable sits in a macOS bundle's Contents/MacOS and that folder holds
// resources/, otherwise the executable's directory.
QString program_files_dir();

// The same rule for an executable in `app_dir`.
QString program_files_dir_of(const QString& app_dir);

// Overrides the directory (tests); the empty text restores the rule above.
void set_program_files_dir(const QString& dir);

} // namespace velmora

#endif
