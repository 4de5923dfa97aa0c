#pragma once
#include <QString>
#include <optional>

// A profile: Brevan run with a folder of its own for everything it keeps (the settings, the
// pending-sales journal, caches), apart from the user's, and with secrets kept in memory
// only, so that the user's keychain is never read or written. For trying Brevan against a
// practice store, or running two set-ups side by side on one account.
namespace Profile {

// The folder asked for by "--profile DIR" or "--profile=DIR" among the arguments, else by
// the BREVAN_PROFILE environment variable; none when neither is given. An empty text when
// "--profile" came without a folder.
std::optional<QString> requested(int argc, const char* const* argv);

// Makes `dir` (and its parents) and points every per-user folder Qt hands out there, each
// the owner's alone (privatefiles::makeFolder):
// "config" (the settings file), "data" (the pending-sales journal), "cache" and "state"; then
// makes a store that keeps secrets in memory current. Call before the application object is
// made, so nothing reads the user's folders first. False, with no setting changed, when the
// folder cannot be made or is not writable.
bool use(const QString& dir);

}
