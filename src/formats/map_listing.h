// A map as plain, stable text: how diff and show write an event, a trigger and an articulation, and the
// listing show prints. The text depends only on the map, never on the file's key order or form. Widget-free.
#ifndef VELMORA_FORMATS_MAP_LISTING_H
#define VELMORA_FORMATS_MAP_LISTING_H

#include "formats/map_side.h"

namespace velmora::formats {

// An output event: its status, its note by name (or its first data byte), its value, "held" for a held
// note, its channel 1-16 ("Note On C3 vel 100 ch 2", "Controller 32 value 5", "channel 3").
QString event_text(const MapEvent& event, bool with_channel = true);

// An input trigger: its event, its value range and its mode ("Note On C0 values 0..127 mode "Toggle"").
QString trigger_text(const MapTrigger& trigger, bool with_channel = true);

// One articulation's fields by name, in a fixed order, each only where the articulation states it: "name",
// "number", "output 1", "output 2"..., "trigger", "channel", "colour", "symbol", "group", "flags", "id",
// "switch id". Output events and the trigger are written without their channel when `with_channels` is false.
std::vector<std::pair<QString, QString>> articulation_fields(const MapArticulation& articulation,
                                                             bool with_channels = true);

// One line for an articulation: its number (or "-"), its quoted name and its other fields ("1 "Legato": out
// Note On C-2 vel 42; trigger Note On C0"), and `other` (what a set holds beyond the map) where given.
QString articulation_line(const MapArticulation& articulation, const QString& other = QString());

// The listing of a map, one line each: its name, its root keys, its articulations in order (with what a set
// holds beyond the map as "other"), its loose switches. No line holds a line break.
QStringList map_listing(const MapSide& side);

} // namespace velmora::formats

#endif
