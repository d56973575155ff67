// Standard output as each desktop system provides it: whether it is a terminal, and making it ready to take the
// console trace's bytes unchanged.
#ifndef VELMORA_BASE_PLATFORM_CONSOLE_H
#define VELMORA_BASE_PLATFORM_CONSOLE_H

namespace velmora {

// True when standard output is a terminal (a console window on Windows).
bool stdout_is_terminal();

// Readies standard output once, before the first bytes go out: on Windows a windowed program started from a
// console attaches to that console so its trace still reaches it, and standard output is switched to binary so
// that a line feed is not written as carriage return and line feed. Elsewhere there is nothing to do.
void prepare_stdout();

} // namespace velmora

#endif
