// lost-on-save: what the editor's Save would drop or change in a set.
#ifndef VELMORA_FILES_SAVE_LOSSES_H
#define VELMORA_FILES_SAVE_LOSSES_H

#include "files/set_check.h"
#include "plist/plist_value.h"

#include <vector>

namespace velmora {

// Compares a root that read_articulation_set accepted with what Save writes for the rows a load shows, and
// the pairing of that saved file with the pairing shown: one lost-on-save problem per articulation or switch
// and one for the root, each counting and naming what is dropped, emptied, converted or added. A root "Name"
// and a missing "SwitchingEnabled" are not losses (the save names the set after its file and adds the key);
// a switch whose "ID" matches no articulation is left to orphan-switch.
std::vector<SetProblem> find_save_losses(const PlistValue& root);

} // namespace velmora

#endif
