// a source that is not portable: each line below is one fault the check must name
#include <sys/stat.h>
#include <QString>

unsigned __int128 wide = 0;
__attribute__((unused)) static int unused_value = 0;
#define VELMORA_UNUSED __attribute__((unused))
