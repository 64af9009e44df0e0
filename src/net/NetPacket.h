#pragma once
// Fixed-layout packet records. A record derives from NetPacketRecord<Self>, holds its
// fields as public members and lists them, in wire order, in a static Fields function:
//
//   struct TCP_Command : NetPacketRecord<TCP_Command> {
//     static constexpr const char* kRecordName = "TCP_Command";
//     std::uint16_t wMainCmdID = 0;
//     std::uint16_t wSubCmdID = 0;
//     template <class Self, class Visit>
//     static void Fields(Self& self, Visit& visit) {
//       visit("wMainCmdID", self.wMainCmdID);
//       visit("wSubCmdID", self.wSubCmdID);
//     }
//   };
//
// Nothing but the values goes on the wire: both ends must share the definitions. Scalars
// (bool, uint8_t, int16_t, uint16_t, char16_t, int32_t, uint32_t, float, int64_t, uint64_t,
// double) are written with ByteBuffer; a record field (the record itself, or std::optional
// of it, absent being written as all zeros) inline; arrays are std::vector<T> or
// std::vector<std::vector<T>> and need a PacketFieldAttribute with their fixed length:
// shorter arrays are padded with zero elements, longer ones cut. A field of any other type
// (a text, an array without its length) is logged and skipped, so such a record comes out
// shorter than its peers expect.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "net/ByteBuffer.h"
#include "net/PacketTypeName.h"

namespace quill::net {

struct PacketFieldAttribute {
  int ArraySizeConst = 0;   // elements of a one-dimensional array, rows of a two-dimensional one
  int ArraySizeConst2 = 0;  // 0, or the elements of each row
};

class NetPacket {
 public:
  virtual ~NetPacket() = default;

  // The record written into a new buffer.
  virtual std::vector<std::uint8_t> Serialize() const;
  virtual void Serialize(ByteBuffer& buffer) const = 0;
  virtual void Deserialize(std::span<const std::uint8_t> bytes);
  virtual void Deserialize(ByteBuffer& buffer) = 0;
  virtual std::string ToString() const = 0;

  template <class T>
  static T Deserialize(std::span<const std::uint8_t> bytes) {
    T record;
    record.Deserialize(bytes);
    return record;
  }

  // Size in bytes of a record type; computed once and kept for the process.
  template <class T>
  static int NetPacketSize();
  // Size of one value of a scalar or record type (0, logged, for any other type).
  template <class T>
  static int NetPacketSizeBase();
  // The kept size of a record type, when it has been computed.
  static std::optional<int> CachedPacketSize(std::type_index type);

 private:
  static std::unordered_map<std::type_index, int>& SizeCache();
};

namespace packet_detail {

void LogError(const std::string& text);

template <class T>
inline constexpr bool kIsScalar =
    std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int16_t> ||
    std::is_same_v<T, std::uint16_t> || std::is_same_v<T, char16_t> ||
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> ||
    std::is_same_v<T, float> || std::is_same_v<T, std::int64_t> ||
    std::is_same_v<T, std::uint64_t> || std::is_same_v<T, double>;

template <class T>
inline constexpr bool kIsOptionalRecord = false;
template <PacketRecordType R>
inline constexpr bool kIsOptionalRecord<std::optional<R>> = true;

template <class T>
std::string FieldText(const char* name) {
  return PacketTypeName<T>() + " " + name;
}

template <class Record>
void WriteFields(ByteBuffer& buffer, const Record& record);
template <class Record>
void ReadFields(ByteBuffer& buffer, Record& record);

template <class T>
void WriteValue(ByteBuffer& buffer, const T& value) {
  if constexpr (kIsScalar<T>) {
    buffer.Write(value);
  } else if constexpr (PacketRecordType<T>) {
    WriteFields(buffer, value);
  } else if constexpr (kIsOptionalRecord<T>) {
    if (value)
      WriteFields(buffer, *value);
    else
      WriteFields(buffer, typename T::value_type{});
  } else {
    LogError("Serialize 未处理类型  " + PacketTypeName<T>());
  }
}

template <class T>
void ReadValue(ByteBuffer& buffer, T& value, const char* unhandledPrefix) {
  if constexpr (kIsScalar<T>) {
    value = buffer.Read<T>();
  } else if constexpr (PacketRecordType<T>) {
    value = T{};
    ReadFields(buffer, value);
  } else if constexpr (kIsOptionalRecord<T>) {
    value.emplace();
    ReadFields(buffer, *value);
  } else {
    LogError(unhandledPrefix + PacketTypeName<T>());
    value = T{};
  }
}

struct FieldWriter {
  ByteBuffer& buffer;
  std::string recordName;

  template <class T>
  void operator()(const char* name, const T& value) {
    if constexpr (IsStdVector<T>::value) {
      LogError("只处理定长数组！出错 " + recordName + " " + FieldText<T>(name));
    } else if constexpr (kIsScalar<T> || PacketRecordType<T> || kIsOptionalRecord<T>) {
      WriteValue(buffer, value);
    } else {
      LogError("Serialize 未处理类型  " + PacketTypeName<T>());
    }
  }

  template <class T>
  void operator()(const char* name, const T& value, PacketFieldAttribute size) {
    if constexpr (IsStdVector<T>::value) {
      using Element = typename T::value_type;
      if (size.ArraySizeConst2 == 0) {
        for (int i = 0; i < size.ArraySizeConst; ++i) {
          const auto index = static_cast<std::size_t>(i);
          WriteValue(buffer, index < value.size() ? value[index] : Element{});
        }
      } else if constexpr (IsStdVector<Element>::value) {
        using Inner = typename Element::value_type;
        for (int i = 0; i < size.ArraySizeConst; ++i) {
          const auto row = static_cast<std::size_t>(i);
          for (int j = 0; j < size.ArraySizeConst2; ++j) {
            const auto column = static_cast<std::size_t>(j);
            const bool present = row < value.size() && column < value[row].size();
            WriteValue(buffer, present ? value[row][column] : Inner{});
          }
        }
      } else {
        LogError("Serialize 未处理类型  " + PacketTypeName<T>());
      }
    } else {
      (*this)(name, value);
    }
  }
};

struct FieldReader {
  ByteBuffer& buffer;
  std::string recordName;

  template <class T>
  void operator()(const char* name, T& value) {
    if constexpr (IsStdVector<T>::value) {
      LogError("只处理定长数组！出错 " + recordName + " " + FieldText<T>(name));
    } else if constexpr (kIsScalar<T> || PacketRecordType<T> || kIsOptionalRecord<T>) {
      ReadValue(buffer, value, "Deserialize 未处理类型  ");
    } else {
      LogError("Deserialize 未处理类型  " + FieldText<T>(name));
    }
  }

  template <class T>
  void operator()(const char* name, T& value, PacketFieldAttribute size) {
    if constexpr (IsStdVector<T>::value) {
      using Element = typename T::value_type;
      const auto rows = static_cast<std::size_t>(std::max(size.ArraySizeConst, 0));
      if (size.ArraySizeConst2 == 0) {
        T read(rows);
        for (auto& element : read) ReadValue(buffer, element, "DeserializeBase 未处理类型  ");
        value = std::move(read);
      } else if constexpr (IsStdVector<Element>::value) {
        const auto columns = static_cast<std::size_t>(std::max(size.ArraySizeConst2, 0));
        T read(rows, Element(columns));
        for (auto& row : read)
          for (auto& element : row) ReadValue(buffer, element, "DeserializeBase 未处理类型  ");
        value = std::move(read);
      } else {
        LogError("Deserialize 未处理类型  " + FieldText<T>(name));
      }
    } else {
      (*this)(name, value);
    }
  }
};

struct FieldSizer {
  std::string recordName;
  int total = 0;
  bool failed = false;

  template <class T>
  void operator()(const char* name, const T&) {
    if constexpr (IsStdVector<T>::value) {
      LogError("NetPacketSize 只处理定长数组！出错 " + recordName + " " + FieldText<T>(name));
      failed = true;
    } else {
      total += NetPacket::NetPacketSizeBase<T>();
    }
  }

  template <class T>
  void operator()(const char* name, const T& value, PacketFieldAttribute size) {
    if constexpr (IsStdVector<T>::value) {
      using Element = typename T::value_type;
      if (size.ArraySizeConst2 == 0) {
        total += NetPacket::NetPacketSizeBase<Element>() * size.ArraySizeConst;
      } else if constexpr (IsStdVector<Element>::value) {
        total += NetPacket::NetPacketSizeBase<typename Element::value_type>() *
                 size.ArraySizeConst * size.ArraySizeConst2;
      } else {
        total += NetPacket::NetPacketSizeBase<T>();
      }
    } else {
      (*this)(name, value);
    }
  }
};

template <class Record>
void WriteFields(ByteBuffer& buffer, const Record& record) {
  FieldWriter writer{buffer, Record::kRecordName};
  Record::Fields(record, writer);
}

template <class Record>
void ReadFields(ByteBuffer& buffer, Record& record) {
  FieldReader reader{buffer, Record::kRecordName};
  Record::Fields(record, reader);
}

}  // namespace packet_detail

template <class Derived>
class NetPacketRecord : public NetPacket {
 public:
  using NetPacket::Deserialize;
  using NetPacket::Serialize;
  void Serialize(ByteBuffer& buffer) const override {
    packet_detail::WriteFields(buffer, static_cast<const Derived&>(*this));
  }
  void Deserialize(ByteBuffer& buffer) override {
    packet_detail::ReadFields(buffer, static_cast<Derived&>(*this));
  }
  std::string ToString() const override { return Derived::kRecordName; }
};

template <class T>
int NetPacket::NetPacketSize() {
  const std::type_index type(typeid(T));
  if (auto cached = CachedPacketSize(type)) return *cached;
  packet_detail::FieldSizer sizer{T::kRecordName};
  const T prototype{};
  T::Fields(prototype, sizer);
  if (sizer.failed) return 0;
  SizeCache()[type] = sizer.total;
  return sizer.total;
}

template <class T>
int NetPacket::NetPacketSizeBase() {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t>)
    return 1;
  else if constexpr (packet_detail::kIsScalar<T>)
    return static_cast<int>(sizeof(T));
  else if constexpr (PacketRecordType<T>)
    return NetPacketSize<T>();
  else if constexpr (packet_detail::kIsOptionalRecord<T>)
    return NetPacketSize<typename T::value_type>();
  else {
    packet_detail::LogError("NetPacketSizeBase 未处理类型  " + PacketTypeName<T>());
    return 0;
  }
}

}  // namespace quill::net
