// the one file of a facility may include the system headers of each branch
#include <QtGlobal>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif
