/*
 * Compiles a vertex and a fragment source, links them, and swaps the result in only once every
 * step has succeeded, so a failed build leaves the earlier program usable. Failures come back as
 * one line of text built from the driver's log. Uniform locations are cached by name and thrown
 * away when a new program takes over, since they belong to one link only.
 */
#include "render/ShaderProgram.h"

#include <vector>

namespace quill::render {

namespace {

std::string InfoLog(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // One byte more than the reported length, all zero, so the text is terminated even when the
  // driver reports 0 and writes nothing.
  std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)) + 1, '\0');
  if (program)
    glGetProgramInfoLog(object, length, nullptr, log.data());
  else
    glGetShaderInfoLog(object, length, nullptr, log.data());
  std::string text(log.data());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Trailing breaks are gone by now; inner ones become spaces to keep the message on one line.
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text.empty() ? "no log" : text;
}

GLuint Compile(GLenum kind, const std::string& source, std::string& error) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    // The log belongs to the shader object, so it is read before the delete.
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader: " + InfoLog(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

bool ShaderProgram::Build(const std::string& vertexSource, const std::string& fragmentSource,
                          std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return false;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked for deletion and goes with the program, so this covers both
  // a good and a failed link.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = "link: " + InfoLog(program, true);
    glDeleteProgram(program);
    return false;
  }
  // Build may be called again on the same object; the old program is given up only here, after the
  // new one has linked.
  if (id_) glDeleteProgram(id_);
  id_ = program;
  uniforms_.clear();
  return true;
}

ShaderProgram::~ShaderProgram() {
  if (id_) glDeleteProgram(id_);
}

GLint ShaderProgram::Uniform(const std::string& name) {
  if (auto it = uniforms_.find(name); it != uniforms_.end()) return it->second;
  const GLint location = id_ ? glGetUniformLocation(id_, name.c_str()) : -1;
  // A missing name is stored as -1 too, so the driver is not asked for it again.
  uniforms_.emplace(name, location);
  return location;
}

bool ShaderProgram::BindBlock(const char* name, GLuint binding) {
  const GLuint index = glGetUniformBlockIndex(id_, name);
  if (index == GL_INVALID_INDEX) return false;
  glUniformBlockBinding(id_, index, binding);
  return true;
}

}  // namespace quill::render
