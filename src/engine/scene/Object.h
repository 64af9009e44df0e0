#pragma once
// Every engine-owned thing (scene objects, components) is an Object. Code outside the
// engine, the Lua binding layer above all, never keeps an Object* across frames: it keeps
// an ObjectId or a Handle and looks the object up again, so a destroyed object reads as
// gone instead of dangling.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/scene/ObjectTable.h"

namespace quill::engine {

class ObjectGoneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Object {
 public:
  // Registers in the current World's table; throws std::logic_error when there is none.
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId Id() const noexcept { return id_; }

  // The live object with this id in the current World, or nullptr once it has been
  // destroyed, when it belongs to another World, or when no World exists.
  static Object* Find(ObjectId id) noexcept;
  // How many objects are alive in the process, every World's together (tests check that
  // teardown leaves none).
  static std::size_t LiveCount() noexcept;

 private:
  ObjectTable* table_;
  ObjectId id_;
};

// A weak, generation-checked reference to an engine object. Cheap to copy and to resolve:
// one bounds check and one comparison, no allocation, no atomics.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(T* object) : id_(object ? object->Id() : kNoObject) {}  // NOLINT: implicit by design

  T* Get() const noexcept { return static_cast<T*>(Object::Find(id_)); }
  bool Alive() const noexcept { return Get() != nullptr; }
  explicit operator bool() const noexcept { return Alive(); }

  T& operator*() const { return *Checked(); }
  T* operator->() const { return Checked(); }

  ObjectId Id() const noexcept { return id_; }
  void Reset() noexcept { id_ = kNoObject; }

  friend bool operator==(const Handle& a, const Handle& b) noexcept { return a.id_ == b.id_; }

 private:
  T* Checked() const {
    T* object = Get();
    if (!object) throw ObjectGoneError("the object has been destroyed");
    return object;
  }
  ObjectId id_ = kNoObject;
};

}  // namespace quill::engine
