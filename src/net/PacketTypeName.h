#pragma once
// Readable names of the field types that packet records may hold, for log lines about
// fields the serializer cannot handle.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace quill::net {

// The demangled C++ name of a type.
std::string DemangledTypeName(const std::type_info& type);

template <class T>
struct IsStdVector : std::false_type {};
// Matches vectors with the default allocator only.
template <class T>
struct IsStdVector<std::vector<T>> : std::true_type {};

template <class T>
struct IsStdOptional : std::false_type {};
template <class T>
struct IsStdOptional<std::optional<T>> : std::true_type {};

// Tests just for a member called kRecordName; a Fields function is not checked here.
template <class T>
concept PacketRecordType = requires {
  T::kRecordName;
};

template <class T>
std::string PacketTypeName() {
  // Discarded branches are not instantiated, so kRecordName and value_type are touched only where
  // they exist. Optionals take the name of their content, and vectors recurse: a vector of byte
  // vectors yields "byte[][]".
  if constexpr (std::is_same_v<T, bool>)
    return "bool";
  else if constexpr (std::is_same_v<T, std::uint8_t>)
    return "byte";
  else if constexpr (std::is_same_v<T, std::int16_t>)
    return "short";
  else if constexpr (std::is_same_v<T, std::uint16_t>)
    return "ushort";
  else if constexpr (std::is_same_v<T, char16_t>)
    return "char";
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return "int";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "uint";
  else if constexpr (std::is_same_v<T, float>)
    return "float";
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return "long";
  else if constexpr (std::is_same_v<T, std::uint64_t>)
    return "ulong";
  else if constexpr (std::is_same_v<T, double>)
    return "double";
  else if constexpr (std::is_same_v<T, std::string>)
    return "string";
  else if constexpr (PacketRecordType<T>)
    return T::kRecordName;
  else if constexpr (IsStdOptional<T>::value)
    return PacketTypeName<typename T::value_type>();
  else if constexpr (IsStdVector<T>::value)
    return PacketTypeName<typename T::value_type>() + "[]";
  else
    return DemangledTypeName(typeid(T));
}

}  // namespace quill::net
