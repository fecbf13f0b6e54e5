/*
 * Keeps one process-wide callback, which install replaces and open calls.
 */
#include "app/WindowOpener.h"

namespace WindowOpener {
namespace {
Opener& installed() {
    static Opener opener;
    return opener;
}
} // namespace

void install(Opener opener) {
    installed() = std::move(opener);
}

void open(const QString& identifier) {
    // Calling an empty std::function would throw std::bad_function_call.
    if (installed())
        installed()(identifier);
}

} // namespace WindowOpener
