#pragma once

#include <QString>

// Process-wide set-up shared by every test program: a machine-independent git,
// a private settings store and a pinned locale and time zone.
namespace TestEnvironment {
// Before the application object exists: environment variables.
void prepareProcess();
// After the application object exists: settings location, locale.
void prepareApplication();
// A folder that lives as long as the test program.
QString scratchRoot();
} // namespace TestEnvironment
