/*
 * Builds and takes apart binary protocol messages without the generated code, so that tests can
 * check that code against bytes worked out separately. Bytes appends to one string, and its calls
 * chain because each returns the object itself. In the other direction a Walker moves one offset
 * through a view of the input and calls itself for nested values, giving a tree that Describe
 * turns into a type name. Malformed input leaves the walker as a WireError, while Outcome turns
 * the exceptions of the generated client into text.
 */
#include "servicebus_test/wire.h"

#include <cstdio>

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

namespace sbtest {

Bytes& Bytes::U8(std::uint8_t value) {
    bytes_.push_back(static_cast<char>(value));
    return *this;
}

// High byte first: 99 becomes 00 63. Working on the unsigned form keeps the sign out of the shift.
Bytes& Bytes::I16(std::int16_t value) {
    const auto v = static_cast<std::uint16_t>(value);
    U8(static_cast<std::uint8_t>(v >> 8));
    return U8(static_cast<std::uint8_t>(v & 0xFF));
}

// Four bytes from the top down: -2 is FFFFFFFE as unsigned and goes out as FF FF FF FE.
Bytes& Bytes::I32(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) {
        U8(static_cast<std::uint8_t>((v >> shift) & 0xFF));
    }
    return *this;
}

Bytes& Bytes::I64(std::int64_t value) {
    const auto v = static_cast<std::uint64_t>(value);
    for (int shift = 56; shift >= 0; shift -= 8) {
        U8(static_cast<std::uint8_t>((v >> shift) & 0xFF));
    }
    return *this;
}

// The length counts bytes, not characters, and no terminator follows: "ab" becomes 00 00 00 02 61
// 62.
Bytes& Bytes::Str(std::string_view value) {
    I32(static_cast<std::int32_t>(value.size()));
    return Append(value);
}

Bytes& Bytes::Field(std::uint8_t type, std::int16_t id) {
    U8(type);
    return I16(id);
}

Bytes& Bytes::Raw(std::initializer_list<int> raw) {
    for (const int byte : raw) {
        U8(static_cast<std::uint8_t>(byte));
    }
    return *this;
}

Bytes& Bytes::Append(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
}

// The type sits in the low byte of the version word, so a CALL (1) starts with 80 01 00 01. The
// header ends at the sequence id; the caller appends the fields and the stop byte.
Bytes& Bytes::Message(std::string_view name, std::uint8_t type, std::int32_t seqid) {
    I32(static_cast<std::int32_t>(0x80010000U | type));
    Str(name);
    return I32(seqid);
}

std::string Hex(std::string_view bytes) {
    std::string out;
    char digits[4];
    for (const char c : bytes) {
        // Going through unsigned char keeps a byte such as 0x80 from being sign-extended to
        // FFFFFF80, which would not fit the two digits and terminator that the buffer is meant
        // for.
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        if (!out.empty()) {
            out += ' ';
        }
        out += digits;
    }
    return out;
}

// Returns the first match; later fields with the same id stay in the list. The pointer is into
// this value's own vector, so it is good only while that vector lives unchanged.
const WireField* WireValue::Find(std::int16_t id) const {
    for (const WireField& field : fields) {
        if (field.id == id) {
            return &field;
        }
    }
    return nullptr;
}

namespace {

// A cursor over bytes it does not own: the viewed data must outlive it. Copying one copies the
// offset too, which ReadMessage uses to switch header styles.
class Walker {
  public:
    explicit Walker(std::string_view bytes) : bytes_(bytes) {}

    std::size_t position() const { return at_; }

    std::uint8_t U8() {
        Need(1);
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    // Collects big-endian bytes, at most 8. The callers narrow the result to the signed type of
    // the same width, so FF FE read as an i16 gives -2.
    std::uint64_t Unsigned(int size) {
        Need(static_cast<std::size_t>(size));
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i) {
            v = (v << 8) | static_cast<std::uint8_t>(bytes_[at_++]);
        }
        return v;
    }
    std::int16_t I16() { return static_cast<std::int16_t>(Unsigned(2)); }
    std::int32_t I32() { return static_cast<std::int32_t>(Unsigned(4)); }
    std::int64_t I64() { return static_cast<std::int64_t>(Unsigned(8)); }
    std::string Str() {
        const std::int32_t size = I32();
        if (size < 0) {
            throw WireError("negative length");
        }
        // Checked before the copy, because substr would quietly return a shorter string when the
        // input ends early.
        Need(static_cast<std::size_t>(size));
        std::string s(bytes_.substr(at_, static_cast<std::size_t>(size)));
        at_ += static_cast<std::size_t>(size);
        return s;
    }

    // Reads one value whose type byte has already been taken. The outermost struct has depth 0 and
    // each nested value one more, so depth 200 is still read and 201 throws, which bounds the
    // recursion on hostile or broken nesting.
    WireValue Value(std::uint8_t type, int depth) {
        if (depth > 200) {
            throw WireError("nesting too deep for the walker");
        }
        WireValue v;
        v.type = type;
        switch (type) {
            case kBool:
            case kByte:
                // Sign-extended, so a byte of FF gives -1. A bool keeps its raw number and is not
                // reduced to 0 or 1.
                v.integer = static_cast<std::int8_t>(U8());
                break;
            case kI16:
                v.integer = I16();
                break;
            case kI32:
                v.integer = I32();
                break;
            case kI64:
                v.integer = I64();
                break;
            case kString:
                v.bytes = Str();
                break;
            case kStruct:
                for (;;) {
                    const std::uint8_t fieldType = U8();
                    // Leaves the field loop, not the switch. A stop byte has no id after it, so
                    // this test must come before I16.
                    if (fieldType == kStop) {
                        break;
                    }
                    WireField field;
                    field.id = I16();
                    field.value = Value(fieldType, depth + 1);
                    v.fields.push_back(std::move(field));
                }
                break;
            case kMap:
                v.elementType = U8();
                v.valueType = U8();
                v.count = Count();
                // A key and its value are pushed as a pair, so entry i has its key at 2*i and its
                // value at 2*i+1.
                for (std::int32_t i = 0; i < v.count; ++i) {
                    v.elements.push_back(Value(v.elementType, depth + 1));
                    v.elements.push_back(Value(v.valueType, depth + 1));
                }
                break;
            case kSet:
            case kList:
                v.elementType = U8();
                v.count = Count();
                for (std::int32_t i = 0; i < v.count; ++i) {
                    v.elements.push_back(Value(v.elementType, depth + 1));
                }
                break;
            default:
                throw WireError("unknown type code " + std::to_string(type));
        }
        return v;
    }

  private:
    std::int32_t Count() {
        const std::int32_t count = I32();
        // Every element takes at least one byte, so a count above the size of the whole input
        // cannot be met. A smaller count that is still too large fails later in Need.
        if (count < 0 || static_cast<std::size_t>(count) > bytes_.size()) {
            throw WireError("implausible element count " + std::to_string(count));
        }
        return count;
    }
    void Need(std::size_t n) const {
        // The subtraction cannot wrap, because the offset moves only after this check has passed
        // and so never goes beyond the end.
        if (bytes_.size() - at_ < n) {
            throw WireError("bytes end at offset " + std::to_string(at_));
        }
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

WireMessage ReadMessage(std::string_view bytes, std::size_t* consumed) {
    Walker walker(bytes);
    WireMessage message;
    const std::int32_t first = walker.I32();
    // A strict header has its top bit set and so reads as negative. An old-style message starts
    // with the name's length, which is not negative.
    if (first < 0) {
        const auto word = static_cast<std::uint32_t>(first);
        if ((word & 0xFFFF0000U) != 0x80010000U) {
            throw WireError("bad version word");
        }
        message.type = static_cast<std::uint8_t>(word & 0xFF);
        message.name = walker.Str();
    } else {
        // Old style: the name (its length first), then the type byte.
        Walker old(bytes);
        // The four bytes already read were the name's length, so a second walker starts again at
        // offset 0 and then takes the first one's place. Both styles continue with the sequence
        // id.
        message.name = old.Str();
        message.type = old.U8();
        walker = old;
    }
    message.seqid = walker.I32();
    message.body = walker.Value(kStruct, 0);
    if (consumed != nullptr) {
        *consumed = walker.position();
    }
    return message;
}

WireValue ReadStruct(std::string_view bytes, std::size_t* consumed) {
    Walker walker(bytes);
    WireValue value = walker.Value(kStruct, 0);
    if (consumed != nullptr) {
        *consumed = walker.position();
    }
    return value;
}

std::string TypeName(std::uint8_t type) {
    switch (type) {
        case kBool:
            return "bool";
        case kByte:
            return "byte";
        case kI16:
            return "i16";
        case kI32:
            return "i32";
        case kI64:
            return "i64";
        case kString:
            return "string";
        case kStruct:
            return "struct";
        case kMap:
            return "map";
        case kSet:
            return "set";
        case kList:
            return "list";
        default:
            return "type" + std::to_string(type);
    }
}

namespace {
// An empty container has no first element to look into, so only the type code in its header can be
// named: an empty list of lists gives "list<list>".
std::string DescribeElement(std::uint8_t type, const WireValue* first) {
    return first != nullptr ? Describe(*first) : TypeName(type);
}
}  // namespace

std::string Describe(const WireValue& value) {
    switch (value.type) {
        case kList:
        case kSet:
            return TypeName(value.type) + "<" +
                   DescribeElement(value.elementType, value.elements.empty() ? nullptr : &value.elements[0]) + ">";
        // Elements 0 and 1 are the first entry's key and value. They are pushed together, so a
        // non-empty map has both.
        case kMap:
            return "map<" + DescribeElement(value.elementType, value.elements.empty() ? nullptr : &value.elements[0]) +
                   "," + DescribeElement(value.valueType, value.elements.empty() ? nullptr : &value.elements[1]) + ">";
        default:
            return TypeName(value.type);
    }
}

std::shared_ptr<apache::thrift::transport::TMemoryBuffer> BufferOf(const std::string& bytes) {
    auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    if (!bytes.empty()) {
        buffer->write(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    }
    return buffer;
}

// An exception of another kind is not caught and reaches the test.
std::string Outcome(const std::function<std::string()>& call) {
    try {
        return call();
    } catch (const Rvo::AppException& e) {
        return "AppException " + std::to_string(e.errorCode) + " " + e.errorString;
    } catch (const apache::thrift::TApplicationException& e) {
        return "TApplicationException " + std::to_string(e.getType()) + " " + e.what();
    } catch (const apache::thrift::protocol::TProtocolException& e) {
        return "TProtocolException " + std::to_string(e.getType());
    } catch (const apache::thrift::transport::TTransportException& e) {
        return "TTransportException " + std::to_string(e.getType());
    }
}

// For 2 levels: 0C 00 63 0C 00 63 00 00. The stop bytes close only the nested structs; the caller
// still has to close the struct that holds them.
std::string NestedUnknown(int levels) {
    Bytes out;
    for (int i = 0; i < levels; ++i) {
        out.Field(kStruct, 99);
    }
    for (int i = 0; i < levels; ++i) {
        out.Stop();
    }
    return out;
}

// The sequence id is 0. The fields must come without their own stop byte, and an empty string
// gives a reply with an empty struct.
std::string Reply(std::string_view method, const std::string& fields) {
    return Bytes().Message(method, kReply).Append(fields).Stop();
}

}  // namespace sbtest
