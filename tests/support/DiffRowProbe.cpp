#include "support/DiffRowProbe.h"

DiffRowProbe::Counts& DiffRowProbe::counts() {
    static Counts counts;
    return counts;
}

// These replace the diff view's no-op hooks in every test program that uses the counts.
void diffLineRowMeasuredCharacter() {
    ++DiffRowProbe::counts().measured;
}

void diffLineRowPainted() {
    ++DiffRowProbe::counts().painted;
}
