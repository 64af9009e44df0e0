/*
 * Decodes a serialized descriptor set into flat lists of messages and enums. Parser::Walk splits
 * one message into tagged items and hands each to a lambda, which stores what it knows, starts a
 * nested parse, or ignores the item. Control goes from the set to its files and on to messages,
 * nested messages and enums, with the scope name growing on the way. The first failure stops every
 * level and leaves its text in error_. Whether the schema makes sense is left to the loader.
 */
#include "lua/pb/DescriptorSet.h"

#include "lua/pb/WireReader.h"

namespace quill::lua::pb {

namespace {

// Field numbers from google/protobuf/descriptor.proto.
namespace file {
enum { Package = 2, MessageType = 4, EnumType = 5, Syntax = 12 };
}
namespace message {
enum { Name = 1, Field = 2, NestedType = 3, EnumType = 4, Options = 7, OneofDecl = 8 };
}
namespace field {
enum {
  Name = 1,
  Extendee = 2,
  Number = 3,
  Label = 4,
  Type = 5,
  TypeName = 6,
  DefaultValue = 7,
  Options = 8,
  OneofIndex = 9,
  Proto3Optional = 17
};
}
namespace fieldOptions {
enum { Packed = 2 };
}
namespace messageOptions {
enum { MapEntry = 7 };
}
namespace enumType {
enum { Name = 1, Value = 2 };
}
namespace enumValue {
enum { Name = 1, Number = 2 };
}
namespace oneof {
enum { Name = 1 };
}

// Bounds the recursion of ParseMessage, and is also the depth passed to SkipValue.
constexpr int kMaxNesting = 64;

// The varint is filled for wire type 0 and bytes for wire type 2; for other types both stay empty.
// The bytes view points into the input and is valid only as long as that is.
struct Item {
  uint32_t number = 0;
  int wireType = 0;
  uint64_t varint = 0;
  std::string_view bytes;
};

class Parser {
 public:
  explicit Parser(std::string_view input) : input_(input) {}

  bool ParseSet(DescriptorSet& out) {
    return Walk(input_, [&](const Item& item) {
      return item.number != 1 || (item.wireType == 2 && ParseFile(item.bytes, out));
    });
  }

  const std::string& Error() const { return error_; }

 private:
  // Calls visit for every field of one message; unknown fields are passed on too and are
  // expected to be ignored by visit.
  template <class Visit>
  bool Walk(std::string_view bytes, Visit&& visit) {
    // The first argument is the start of the whole input, not of this message, so nested walks
    // share one base for offsets.
    WireReader reader(input_.data(), bytes.data(), bytes.data() + bytes.size());
    while (!reader.AtEnd()) {
      uint64_t tag = 0;
      if (!reader.ReadVarint(tag) || tag > UINT32_MAX || (tag >> 3) == 0)
        return Fail(reader.Offset());
      Item item;
      // A tag is the field number shifted left by three plus the wire type: 0x22 is 34, giving
      // number 4 and wire type 2.
      item.number = static_cast<uint32_t>(tag >> 3);
      item.wireType = static_cast<int>(tag & 7);
      bool ok = true;
      switch (item.wireType) {
        case 0:
          ok = reader.ReadVarint(item.varint);
          break;
        case 2:
          ok = reader.ReadLengthDelimited(item.bytes);
          break;
        default:
          // Values of other wire types are skipped, yet visit still sees their number, so a known
          // field with the wrong wire type can be refused.
          ok = reader.SkipValue(item.wireType, item.number, kMaxNesting);
          break;
      }
      if (!ok) return Fail(reader.Offset());
      // When a nested walk has failed, its message is kept because it points closer to the fault.
      // Only a visitor that refused without a message gets this offset.
      if (!visit(item)) return error_.empty() ? Fail(reader.Offset()) : false;
    }
    return true;
  }

  bool Fail(size_t offset) {
    if (error_.empty()) error_ = "malformed descriptor set at offset " + std::to_string(offset);
    return false;
  }

  // Copies the bytes, so the finished set does not depend on the input staying alive.
  static bool Text(const Item& item, std::string& out) {
    if (item.wireType != 2) return false;
    out.assign(item.bytes);
    return true;
  }
  static bool Varint(const Item& item, uint64_t& out) {
    if (item.wireType != 0) return false;
    out = item.varint;
    return true;
  }

  // Full names start with a dot: an empty scope and "M" give ".M", and scope ".a.b" gives
  // ".a.b.M".
  static std::string Join(std::string_view scope, std::string_view name) {
    std::string full(scope);
    full += '.';
    full += name;
    return full;
  }

  bool ParseFile(std::string_view bytes, DescriptorSet& out) {
    std::string package;
    std::string syntax;
    // Messages and enums are only noted at first, because their names and rules depend on package
    // and syntax. Syntax has number 12 and message types have 4, so a writer that follows number
    // order puts syntax after the messages.
    std::vector<std::string_view> messages;
    std::vector<std::string_view> enums;
    const bool ok = Walk(bytes, [&](const Item& item) {
      switch (item.number) {
        case file::Package:
          return Text(item, package);
        case file::Syntax:
          return Text(item, syntax);
        case file::MessageType:
          return item.wireType == 2 && (messages.push_back(item.bytes), true);
        case file::EnumType:
          return item.wireType == 2 && (enums.push_back(item.bytes), true);
        default:
          return true;
      }
    });
    if (!ok) return false;
    const std::string scope = package.empty() ? std::string() : "." + package;
    // Any other syntax text, or none, leaves the flag false.
    const bool proto3 = syntax == "proto3";
    for (auto m : messages) {
      if (!ParseMessage(m, scope, proto3, 0, out)) return false;
    }
    for (auto e : enums) {
      if (!ParseEnum(e, scope, out)) return false;
    }
    return true;
  }

  bool ParseMessage(std::string_view bytes, const std::string& scope, bool proto3, int depth,
                    DescriptorSet& out) {
    // Top-level messages have depth 0, so 64 is the deepest accepted level.
    if (depth > kMaxNesting) {
      error_ = "descriptor set nests types too deeply";
      return false;
    }
    MessageProto message;
    message.proto3 = proto3;
    std::string name;
    std::vector<std::string_view> nested;
    std::vector<std::string_view> enums;
    const bool ok = Walk(bytes, [&](const Item& item) {
      switch (item.number) {
        case message::Name:
          return Text(item, name);
        case message::Field: {
          if (item.wireType != 2) return false;
          FieldProto field;
          bool extension = false;
          if (!ParseField(item.bytes, field, extension)) return false;
          // Fields that name an extendee belong to another message and are dropped.
          if (!extension) message.fields.push_back(std::move(field));
          return true;
        }
        case message::NestedType:
          return item.wireType == 2 && (nested.push_back(item.bytes), true);
        case message::EnumType:
          return item.wireType == 2 && (enums.push_back(item.bytes), true);
        case message::Options:
          return item.wireType == 2 && ParseMessageOptions(item.bytes, message.mapEntry);
        case message::OneofDecl: {
          if (item.wireType != 2) return false;
          std::string oneofName;
          if (!Walk(item.bytes,
                    [&](const Item& o) { return o.number != oneof::Name || Text(o, oneofName); }))
            return false;
          // Stored even if the name is empty, because fields refer to a oneof by its position in
          // this list.
          message.oneofs.push_back(std::move(oneofName));
          return true;
        }
        default:
          return true;
      }
    });
    if (!ok) return false;
    if (name.empty()) {
      error_ = "descriptor set has a message type without a name";
      return false;
    }
    message.fullName = Join(scope, name);
    // The name is copied because the next line moves message away, while the nested types still
    // need it as their scope.
    const std::string inner = message.fullName;
    out.messages.push_back(std::move(message));
    for (auto n : nested) {
      if (!ParseMessage(n, inner, proto3, depth + 1, out)) return false;
    }
    for (auto e : enums) {
      if (!ParseEnum(e, inner, out)) return false;
    }
    return true;
  }

  bool ParseField(std::string_view bytes, FieldProto& field, bool& extension) {
    return Walk(bytes, [&](const Item& item) {
      uint64_t value = 0;
      switch (item.number) {
        case field::Name:
          return Text(item, field.name);
        case field::Extendee:
          extension = true;
          return true;
        case field::Number:
          if (!Varint(item, value)) return false;
          // Too large a number becomes -1 instead of a parse error, so that the loader's check can
          // name the field in its message.
          field.number = value > 0x1fffffff ? -1 : static_cast<int64_t>(value);
          return true;
        case field::Label:
          if (!Varint(item, value)) return false;
          field.label = static_cast<int>(value & 0xff);
          // A label above 255 counts as malformed; smaller unknown values are left to the loader.
          return value <= 0xff;
        case field::Type:
          if (!Varint(item, value)) return false;
          field.type = static_cast<int>(value & 0xff);
          return value <= 0xff;
        case field::TypeName:
          return Text(item, field.typeName);
        case field::DefaultValue: {
          std::string v;
          if (!Text(item, v)) return false;
          field.defaultValue = std::move(v);
          return true;
        }
        case field::Options:
          // The packed flag stays empty unless the option is present; the loader needs that
          // difference to apply the syntax's default.
          return item.wireType == 2 && ParseFieldOptions(item.bytes, field.packed);
        case field::OneofIndex:
          if (!Varint(item, value)) return false;
          field.oneofIndex = static_cast<int32_t>(value);
          return true;
        case field::Proto3Optional:
          if (!Varint(item, value)) return false;
          field.proto3Optional = value != 0;
          return true;
        default:
          return true;
      }
    });
  }

  bool ParseFieldOptions(std::string_view bytes, std::optional<bool>& packed) {
    return Walk(bytes, [&](const Item& item) {
      if (item.number != fieldOptions::Packed) return true;
      uint64_t value = 0;
      if (!Varint(item, value)) return false;
      packed = value != 0;
      return true;
    });
  }

  bool ParseMessageOptions(std::string_view bytes, bool& mapEntry) {
    return Walk(bytes, [&](const Item& item) {
      if (item.number != messageOptions::MapEntry) return true;
      uint64_t value = 0;
      if (!Varint(item, value)) return false;
      mapEntry = value != 0;
      return true;
    });
  }

  bool ParseEnum(std::string_view bytes, const std::string& scope, DescriptorSet& out) {
    EnumProto result;
    std::string name;
    const bool ok = Walk(bytes, [&](const Item& item) {
      if (item.number == enumType::Name) return Text(item, name);
      if (item.number != enumType::Value) return true;
      if (item.wireType != 2) return false;
      std::pair<std::string, int32_t> value;
      const bool valueOk = Walk(item.bytes, [&](const Item& v) {
        uint64_t number = 0;
        if (v.number == enumValue::Name) return Text(v, value.first);
        if (v.number != enumValue::Number) return true;
        if (!Varint(v, number)) return false;
        // A negative number arrives as a sign-extended 64-bit varint. For -1 all 64 bits are set,
        // and keeping the low 32 gives -1 again.
        value.second = static_cast<int32_t>(number);
        return true;
      });
      if (!valueOk) return false;
      result.values.push_back(std::move(value));
      return true;
    });
    if (!ok) return false;
    if (name.empty()) {
      error_ = "descriptor set has an enum type without a name";
      return false;
    }
    result.fullName = Join(scope, name);
    out.enums.push_back(std::move(result));
    return true;
  }

  std::string_view input_;
  std::string error_;
};

}  // namespace

// A failed parse drops the part of the set read so far, so callers get all of it or nothing.
std::optional<DescriptorSet> ParseDescriptorSet(std::string_view bytes, std::string& error) {
  DescriptorSet set;
  Parser parser(bytes);
  if (!parser.ParseSet(set)) {
    error = parser.Error();
    return std::nullopt;
  }
  return set;
}

}  // namespace quill::lua::pb
