#pragma once
// `quill new DIR`: a minimal app that runs at once (settings, "Main.lua", the game
// module, the first scene with the UI root, one window with a button and its script).

#include <ostream>
#include <string>

namespace quill::app {

// Writes the app into `dir`, which must not exist or be empty; returns the exit status
// (0, or 2 with a message on `err`) and says what to run next on `out`.
int NewGame(const std::string& dir, std::ostream& out, std::ostream& err);

}  // namespace quill::app
