// The events of a keyboard map that sit on no key (controllers, every other status, and note events whose
// "MB1" is no note), as table rows for the SVG and the HTML page, and the SVG drawing of that table and of
// the list of conflicts.
#ifndef VELMORA_KEYMAP_KEYMAP_TABLE_H
#define VELMORA_KEYMAP_KEYMAP_TABLE_H

#include "keymap_model.h"
#include "svg_writer.h"

#include <QString>

#include <array>
#include <vector>

namespace velmora::keymap {

// The map's body text below the keyboard: its font size and line height, shared by the lists and the tables.
inline constexpr double TEXT_FONT = 12;
inline constexpr double LINE_HEIGHT = 17;

inline constexpr int EVENT_COLUMN_COUNT = 6;
inline const std::array<QString, EVENT_COLUMN_COUNT> EVENT_COLUMNS = {
    QStringLiteral("Event"), QStringLiteral("Status"),         QStringLiteral("Number"),
    QStringLiteral("Value"), QStringLiteral("Channel / Mode"), QStringLiteral("Articulation")};

struct EventRow {
    int event = 0; // position in KeymapModel::events
    std::array<QString, EVENT_COLUMN_COUNT> cells;
};

struct EventTable {
    std::vector<EventRow> rows;
    // each column's width in the SVG, in pixels
    std::array<double, EVENT_COLUMN_COUNT> widths{};
    double width() const;
};

// One row per event that sits on no key, in the model's order (outputs by row, then switches).
EventTable event_table(const KeymapModel& model);

// The cells of one event: "Output, row 3" or "Switch 2"; its status; its "MB1" ("200 (not a note)" under a
// note status); its value or range; the output's channel ("ch 3") or the switch's mode; the name.
std::array<QString, EVENT_COLUMN_COUNT> event_cells(const MapEvent& event);

// Draws "Events beside the keys" and "Conflicts" from `top`, within `width` pixels from `left`; gives the
// y below what it drew.
double write_tables(SvgWriter& svg, const KeymapModel& model, const EventTable& table, double left, double top,
                    double width);

} // namespace velmora::keymap

#endif
