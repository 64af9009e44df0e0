#pragma once
// `quill api`: every class exposed to scripts with the binding file it is bound in, its
// members, their argument forms and one line each, then the script-side globals and native
// modules. `--markdown` prints the same as one Markdown document (the repo keeps it as
// SCRIPT_API.md).

#include <ostream>

namespace quill::app {

void PrintApi(std::ostream& out);
void PrintApiMarkdown(std::ostream& out);

}  // namespace quill::app
