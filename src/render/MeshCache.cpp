/*
 * Turns mesh data into vertex arrays and keeps each one until it goes stale. Get finds the entry
 * by address, makes sure it still belongs to the same mesh, and calls Upload when the stored
 * version differs. Upload checks the data, packs the attributes into one buffer and records their
 * layout in the vertex array. EndFrame advances the frame count that Get stamps on entries and
 * drops the idle ones. Whatever makes or deletes GL objects needs the context current.
 */
#include "render/MeshCache.h"

#include <cstring>
#include <vector>

#include "engine/runtime/Log.h"

namespace quill::render {

namespace {

// Attribute locations of the world's vertex shader.
enum Location : GLuint {
  kPosition = 0,
  kNormal = 1,
  kTangent = 2,
  kUv0 = 3,
  kUv1 = 4,
  kColor = 5,
  kJoints = 6,
  kWeights = 7
};

// An absent attribute passes, since its location then reads a constant. A present one needs
// exactly one value per position: a shorter block would have the GPU read on into the next one.
template <typename T>
bool Matches(const std::vector<T>& attribute, std::size_t vertices) {
  return attribute.empty() || attribute.size() == vertices;
}

// Appends one attribute's values to the buffer and points its location at them; an
// empty attribute leaves the location to its constant default.
template <typename T>
void Block(std::vector<std::uint8_t>& bytes, const std::vector<T>& values, GLuint location,
           GLint components, GLenum type, bool integer, std::vector<std::size_t>& offsets,
           std::vector<GLuint>& locations, std::vector<GLint>& sizes, std::vector<GLenum>& types,
           std::vector<bool>& integers) {
  if (values.empty()) return;
  // Taken before the buffer grows, so it is where this block starts: after 10 positions of 12
  // bytes, the normals start at 120.
  offsets.push_back(bytes.size());
  locations.push_back(location);
  sizes.push_back(components);
  types.push_back(type);
  integers.push_back(integer);
  const std::size_t n = values.size() * sizeof(T);
  bytes.resize(bytes.size() + n);
  std::memcpy(bytes.data() + bytes.size() - n, values.data(), n);
}

}  // namespace

// Deletes GL names, so the context must still be current unless an earlier Reset has emptied the
// map.
MeshCache::~MeshCache() {
  Reset(true);
}

// Clearing the struct makes the next Upload generate new names and turns a second Delete into a
// no-op.
void MeshCache::Delete(GpuMesh& gpu) {
  if (gpu.vao) glDeleteVertexArrays(1, &gpu.vao);
  if (gpu.vbo) glDeleteBuffers(1, &gpu.vbo);
  if (gpu.ibo) glDeleteBuffers(1, &gpu.ibo);
  gpu = GpuMesh{};
}

// Without a live context the names died with it and are only forgotten; Get uploads each mesh
// anew.
void MeshCache::Reset(bool contextAlive) {
  if (contextAlive)
    for (auto& [key, entry] : entries_) Delete(entry.gpu);
  entries_.clear();
}

// All checks come before the first change to `gpu`, so a refused mesh leaves the buffers of its
// last accepted version as they were.
bool MeshCache::Upload(const MeshData& mesh, GpuMesh& gpu, std::string& error) {
  const std::size_t n = mesh.positions.size();
  if (!Matches(mesh.normals, n) || !Matches(mesh.tangents, n) || !Matches(mesh.uv0, n) ||
      !Matches(mesh.uv1, n) || !Matches(mesh.colors, n) || !Matches(mesh.joints, n) ||
      !Matches(mesh.weights, n)) {
    error = "its vertex attributes do not all have one value per position";
    return false;
  }
  for (std::uint32_t index : mesh.indices)
    if (index >= n) {
      error = "a triangle names vertex " + std::to_string(index) + " of " + std::to_string(n);
      return false;
    }
  // The struct is reused across versions, so the maximum starts over; a mesh that lost its joints
  // goes back to -1.
  gpu.highestJoint = -1;
  for (const auto& j : mesh.joints)
    for (std::uint16_t k : j) gpu.highestJoint = std::max<int>(gpu.highestJoint, k);

  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> offsets;
  std::vector<GLuint> locations;
  std::vector<GLint> sizes;
  std::vector<GLenum> types;
  std::vector<bool> integers;
  auto add = [&](const auto& values, GLuint location, GLint components, GLenum type, bool integer) {
    Block(bytes, values, location, components, type, integer, offsets, locations, sizes, types,
          integers);
  };
  add(mesh.positions, kPosition, 3, GL_FLOAT, false);
  add(mesh.normals, kNormal, 3, GL_FLOAT, false);
  add(mesh.tangents, kTangent, 4, GL_FLOAT, false);
  add(mesh.uv0, kUv0, 2, GL_FLOAT, false);
  add(mesh.uv1, kUv1, 2, GL_FLOAT, false);
  add(mesh.colors, kColor, 4, GL_FLOAT, false);
  // Joints stay whole numbers on their way to the shader; the flag picks glVertexAttribIPointer
  // below, which does not convert to float.
  add(mesh.joints, kJoints, 4, GL_UNSIGNED_SHORT, true);
  add(mesh.weights, kWeights, 4, GL_FLOAT, false);

  // Later versions keep these names; glBufferData replaces what the buffers hold.
  if (!gpu.vao) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vbo);
    glGenBuffers(1, &gpu.ibo);
  }
  // Bound first, because the attribute pointers and the index buffer binding below are recorded in
  // it.
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(),
               GL_STATIC_DRAW);
  // The last version may have had attributes this one lacks; left enabled, they would read at old
  // offsets.
  for (GLuint location = 0; location <= kWeights; ++location) glDisableVertexAttribArray(location);
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    glEnableVertexAttribArray(locations[i]);
    // With a vertex buffer bound, this pointer is a byte offset into it. The stride of 0 below
    // means values lie without gaps, so the element types must have no padding.
    const void* at = reinterpret_cast<const void*>(offsets[i]);
    if (integers[i])
      glVertexAttribIPointer(locations[i], sizes[i], types[i], 0, at);
    else
      glVertexAttribPointer(locations[i], sizes[i], types[i], GL_FALSE, 0, at);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  gpu.indexCount = static_cast<std::uint32_t>(mesh.indices.size());
  return true;
}

const GpuMesh* MeshCache::Get(const std::shared_ptr<const MeshData>& mesh) {
  if (!mesh) return nullptr;
  auto it = entries_.find(mesh.get());
  if (it != entries_.end()) {
    auto alive = it->second.source.lock();
    // A freed mesh's address can be given to a new one. The old weak reference then no longer
    // yields this mesh, and its copy must not be drawn in its place.
    if (alive != mesh) {
      Delete(it->second.gpu);
      entries_.erase(it);
      it = entries_.end();
    }
  }
  if (it == entries_.end()) {
    Entry entry;
    entry.source = mesh;
    entry.version = mesh->version + 1;  // never the mesh's: it is sent below
    it = entries_.emplace(mesh.get(), std::move(entry)).first;
  }
  Entry& entry = it->second;
  entry.lastUsed = frame_;
  if (entry.version != mesh->version) {
    // Noted before the outcome is known, so a refused mesh is tried again only when its version
    // changes.
    entry.version = mesh->version;
    std::string error;
    const bool wasRefused = entry.refused;
    entry.refused = !Upload(*mesh, entry.gpu, error);
    if (entry.refused && !wasRefused)
      engine::LogError("A mesh of " + std::to_string(mesh->positions.size()) +
                       " vertices is not drawn: " + error);
  }
  // A refused mesh may still own buffers of an older version, so the flag decides, not the names.
  return entry.refused || entry.gpu.indexCount == 0 ? nullptr : &entry.gpu;
}

void MeshCache::EndFrame(int frames) {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // With 300 frames, an entry last used at count 10 goes when the count reaches 311.
    if (frame_ - it->second.lastUsed > static_cast<std::uint64_t>(frames) ||
        it->second.source.expired()) {
      Delete(it->second.gpu);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace quill::render
