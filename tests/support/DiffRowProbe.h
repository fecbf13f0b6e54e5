#pragma once

// Counts what the diff view's rows do, through the no-op hooks the view calls: characters whose
// advance was measured and rows painted since the counts were last reset.
namespace DiffRowProbe {

struct Counts {
    int measured = 0;
    int painted = 0;
};
Counts& counts();

} // namespace DiffRowProbe
