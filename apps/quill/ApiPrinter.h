#pragma once
// `quill api`: every class exposed to scripts with its members and their argument forms.

#include <ostream>

namespace quill::app {

void PrintApi(std::ostream& out);

}  // namespace quill::app
