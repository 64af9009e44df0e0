#pragma once
// The UI components' registrations with the ComponentRegistry live in one file, so that
// a program linking the engine library gets all of them as soon as it uses any rectangle
// or canvas, even components it never names in code (templates name them).

namespace quill::engine::ui {

// Does nothing; referencing it links the registrations in.
void LinkUIComponents();

}  // namespace quill::engine::ui
