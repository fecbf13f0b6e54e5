#pragma once

#include <QSet>

// The exit codes a run accepts, as named values to pass: GCC 12 rejects a braced list, and a braced
// default argument, inside a co_await expression.
namespace ExitCodes {

// Success only.
inline const QSet<int> onlyZero{0};
// Queries whose "no" is 1: an unset config key, an unborn HEAD, files that differ.
inline const QSet<int> zeroOrOne{0, 1};

} // namespace ExitCodes
