#pragma once
// `quill api`: every class exposed to scripts with its members, their argument forms and
// one line each, then the script-side globals and native modules. `--markdown` prints the
// same as one Markdown document (the repo keeps it as SCRIPT_API.md).

#include <ostream>
#include <string>

namespace quill::app {

// Every class and global, or only the class (or global) named `only`; false, with a line
// naming the nearest class, when there is no such name.
bool PrintApi(std::ostream& out, const std::string& only = {});
void PrintApiMarkdown(std::ostream& out);

}  // namespace quill::app
