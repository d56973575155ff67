// Where the program finds its own files (the support image).
#ifndef VELMORA_BASE_PROGRAM_FILES_H
#define VELMORA_BASE_PROGRAM_FILES_H

#include <QString>

namespace velmora {

// The directory of the program's own files: the executable's directory when it holds resources/ (a build
// tree), otherwise <prefix>/share/velmora beside an installed bin/ when that exists, otherwise the
// executable's directory.
QString program_files_dir();

// Overrides the directory (tests); the empty text restores the rule above.
void set_program_files_dir(const QString& dir);

} // namespace velmora

#endif
