#pragma once

#include <QString>

// A large made-up history for benchmarks, written with `git fast-import` into a new repository
// at folder (which must exist and be empty). The same shape every run (fixed seed).
struct SyntheticHistoryShape {
    int commits = 50000;
    int maxOpenBranches = 24; // feature branches in flight at once
    int tags = 0;             // about this many tags, spread over main; 0: one every 97 main commits
};

struct SyntheticHistoryStats {
    int commits = 0;
    int merges = 0;
    int branches = 0;
    int remoteBranches = 0;
    int tags = 0;
};

// Returns what it made; throws std::runtime_error when git fails.
SyntheticHistoryStats writeSyntheticHistory(const QString& folder, const SyntheticHistoryShape& shape = {});
