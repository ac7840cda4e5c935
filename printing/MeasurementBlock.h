#pragma once

#include "Canvas.h"
#include "PageGeometry.h"
#include "Species.h"

#include <optional>

struct EcgAnalysis;

// The measurements printed below the grid, in the 2.5 cm between its bottom (17 cm) and the
// foot of an A4 landscape sheet's printable area (19.9 cm with 15-point margins; Letter has
// more): rows 3 mm apart from 17.1 cm down, each text's bottom on its row's line, in 7-point
// type, from the grid's left edge to its right edge.
//
// Rows 1 to 4 hold the values in four columns 6.5 cm apart, each "name  value* mark  (range)":
// heart rate, RR, axis, P; PR, QRS, QT, QTc; P, Q, R and S of the judged lead; ST and T, then
// the lead the amplitudes are of and, where a value was read from a boundary moved by hand,
// "* corrected by hand". Rows 5 to 8 hold, on the left up to 17 cm, the rhythm's findings (one
// row, two where they need it), the QTc's formula and the criteria met; on the right, from
// 17.5 cm, the beats of each class with the couplets and runs and the pauses on row 5,
// "Interpretation:" on row 6 and "Signed:" on row 8, each followed by a ruled line to write on.
// A recording without beats has neither rhythm line.

// Whether `analysis` measured anything: a page with no measurement has no block.
bool HasMeasurements(const EcgAnalysis& analysis);

// Draws the block of `analysis` with the ranges of `species` at `weightKg`: its texts in
// `colour`, its ruled lines with `rule`.
void DrawMeasurementBlock(Canvas& dc, const PageGeometry& g, const EcgAnalysis& analysis,
                          Species species, std::optional<double> weightKg, ColourRef colour,
                          const CanvasPen& rule);
