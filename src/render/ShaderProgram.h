#pragma once
// One linked GLSL ES 3.00 program, with the locations of its uniforms looked up once by
// name (a name the program lacks is -1, and setting it does nothing, as in GL).

#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

namespace quill::render {

class ShaderProgram {
 public:
  // Compiles and links; false with the driver's log in `error`.
  bool Build(const std::string& vertexSource, const std::string& fragmentSource,
             std::string& error);
  ~ShaderProgram();
  ShaderProgram() = default;
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // Forgets the program without deleting it (its context is gone).
  void Abandon() noexcept { id_ = 0; }
  GLuint id() const noexcept { return id_; }
  GLint Uniform(const std::string& name);
  // The uniform block's index, bound to `binding`; false when the program has none.
  bool BindBlock(const char* name, GLuint binding);

 private:
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace quill::render
