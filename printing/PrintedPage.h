#pragma once

#include "Canvas.h"
#include "PageGeometry.h"
#include "PrintStyle.h"

#include <QString>

#include <array>
#include <functional>

class CZM540Doc;
struct EcgAnalysis;
struct EcgMeasurements;

// What a printer run tells the page: the output's resolution and whether it is a preview.
// A page drawn without one is the clipboard picture.
struct PrintInfo {
    int nLogPixelsX = 0;
    int nLogPixelsY = 0;
    bool bPreview = false;
    int nPage = 0; // which page of a recording that needs several, from 0
};

// What one page is drawn from.
struct PageRequest {
    const CZM540Doc& doc;
    PrintStyle style;
    PageUnits units;
    bool bPrintPreview = false; // a preview shows a dot grid's dots as single pixels
    int nPage = 0;              // from 0, of PageCount's pages
    // The measurements printed below the first page's grid; none: the document's, analysed
    // with its corrections for the species and weight of its details as the page is drawn.
    const EcgAnalysis* pAnalysis = nullptr;
};

// How many pages the recording needs in the layout `bTwelveLead` at `scale`: one, except for a
// monitoring recording whose lines do not fit on one page (40 s at 50 mm/s: eight lines of
// 5 s, on two pages).
int PageCount(const CZM540Doc& doc, bool bTwelveLead, const ChartScale& scale);

// The 12-lead page: the last 5 s of the six limb leads in two columns, the last 10 s of the
// rhythm lead below them, calibration pulses, labels and captions on a 26 cm by 16 cm grid,
// and the measurements below it (MeasurementBlock.h) where anything was measured. The beats
// not of the dominant class carry their letters above the rhythm strip (BeatMarks.h).
void PrintTwelveLeadPage(Canvas& dc, const PageRequest& page);
// The monitoring page: the monitored lead in lines of 10 s (5 s at 50 mm/s), one below the
// other, five to a page; where there are more pages, each says which it is and what span of the
// recording it shows. The first page has the measurements below its grid, as the 12-lead page;
// the beats' letters stand above every line.
void PrintMonitorPage(Canvas& dc, const PageRequest& page);
// The page of the layout `bTwelveLead`.
void DrawPage(Canvas& dc, const PageRequest& page, bool bTwelveLead);
// Whether the document's page has measurements below its grid.
bool PageHasMeasurements(const CZM540Doc& doc);
// Draws a page on a canvas, for a printer (PrintInfo) or the picture (none), and says whether
// its first page has measurements below the grid, for which the picture is taller.
struct PageDrawer {
    std::function<void(Canvas& dc, const PrintInfo* pInfo)> draw;
    std::function<bool()> hasMeasurements; // none: it has none

    void operator()(Canvas& dc, const PrintInfo* pInfo) const { draw(dc, pInfo); }
    bool HasMeasurements() const { return hasMeasurements && hasMeasurements(); }
};
// The document's page in the layout of its own mode, with `style`; a preview's dots are pixels.
PageDrawer DocumentPage(const CZM540Doc& doc, const PrintStyle& style);
// A 1 mm lead-in, a pulse h cm high and 2 mm wide, and a 1 mm tail, from (x, y) on the baseline.
void DrawCalibrationPulse(Canvas& dc, const PageGeometry& g, int x, int y, double h);
// A dot at every 1 mm crossing of a grid of nx by ny 5 mm squares, with the major lines dotted
// closely enough to look continuous. Round dots of `diameter`, or single pixels when it is 0.
void DrawDotGrid(Canvas& dc, const GridRect& rc, int nx, int ny, ColourRef colour, int diameter);

// The texts at the page's foot.
QString RecordedText(std::int32_t tRecorded);
QString ScaleCaption(double cutoff, const ChartScale& scale);

// The two lines above the grid of a recording with details: the animal (name, species, breed,
// sex, age when recorded, weight), then owner, case, clinician, heart rate and, for 12-lead, the
// axis. The notes are not printed.
std::array<QString, 2> DetailsBandLines(const CZM540Doc& doc, const EcgMeasurements& m);
