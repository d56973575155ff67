// The keyboard map of a set as an SVG picture: keys, the names of outputs above them and of switches below
// them, a legend, and the events beside the keys and the conflicts as tables.
#ifndef VELMORA_KEYMAP_KEYMAP_SVG_H
#define VELMORA_KEYMAP_KEYMAP_SVG_H

#include "keymap_model.h"

#include <QByteArray>

namespace velmora::keymap {

struct SvgOptions {
    RangeMode range = RangeMode::used;
    // a whole file: the XML declaration, the title and the tables; without it only the element with the
    // legend, the keyboard and its labels, for a page that gives the rest itself
    bool standalone = true;
};

// Draws the map as UTF-8 SVG text, self-contained (no external files or fonts). Every key is a group with
// class "key" and data-note="N" (N its MIDI note number); names stand in text elements with class
// "output-label" or "switch-label" and the data-note of their key; conflicting keys carry data-conflict with
// the rule names; each line of the conflict list is a text element with class "conflict-item", data-rule and
// data-conflict (the conflict's number, from 1); events beside the keys are groups with class "event-row".
QByteArray keymap_svg(const KeymapModel& model, const SvgOptions& options);

} // namespace velmora::keymap

#endif
