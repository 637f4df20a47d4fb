/*
 * Reads typed values out of a parsed JsonCpp tree, where a float may be a plain number or a string
 * of eight hex digits holding its exact bits. A lookup that finds nothing yields a shared null
 * value, which the typed getters turn into a default. A wrong type or range instead records a
 * message in an error string that a reader shares with the readers nested in it. The first message
 * is kept, so a caller can read a whole object and check for failure once at the end.
 */
#include "pvJsonValues.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

// Copies the raw bits, so the text restores the same float without decimal rounding: 1.0f gives
// "3F800000".
std::string pvjFloatToHex(float32 value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(bits));
    return text;
}

static int pvjHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The text must be exactly eight digits, with no prefix, sign or spaces, and value is untouched on
// failure. Patterns for infinity and NaN pass here; DecodeFloat refuses them.
bool pvjHexToFloat(const std::string& text, float32* value) {
    if (text.size() != 8) return false;
    uint32_t bits = 0;
    for (char c : text) {
        int digit = pvjHexDigit(c);
        if (digit < 0) return false;
        // Eight digits of four bits fill the 32 bits exactly, so the shift drops nothing.
        bits = (bits << 4) | static_cast<uint32_t>(digit);
    }
    std::memcpy(value, &bits, sizeof(bits));
    return true;
}

void pvjDiagnostic(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

static const Json::Value& pvjNullValue() {
    // Being static, it outlives each call, so references and pointers to it stay valid.
    static const Json::Value null;
    return null;
}

// The member of an object (or null); a const lookup never inserts.
static const Json::Value& pvjMember(const Json::Value& object, const char* key) {
    // JsonCpp's find accepts only an object or null, so other types must be turned away first.
    if (!object.isObject()) return pvjNullValue();
    const Json::Value* member = object.find(key, key + std::strlen(key));
    return member ? *member : pvjNullValue();
}

// Keeps pointers to the object and the error string, so both must outlive the reader. Null is
// accepted as an object without members; another type records an error and is then treated as
// null.
pvjObjectReader::pvjObjectReader(const Json::Value& object, const std::string& path, std::string* error)
    : m_object(&object), m_path(path), m_error(error) {
    if (!object.isNull() && !object.isObject()) {
        if (m_error->empty()) *m_error = (path.empty() ? std::string("the value") : "\"" + path + "\"") + " is not an object";
        m_object = &pvjNullValue();
    }
}

const Json::Value& pvjObjectReader::Member(const char* key) const {
    return pvjMember(*m_object, key);
}

std::string pvjObjectReader::Name(const char* key) const {
    return "\"" + (m_path.empty() ? std::string(key) : m_path + "." + key) + "\"";
}

void pvjObjectReader::Fail(const char* key, const std::string& problem) {
    if (m_error->empty()) *m_error = Name(key) + " " + problem;
}

// An explicit JSON null counts as absent, just as it does in the getters.
bool pvjObjectReader::Has(const char* key) const {
    return !Member(key).isNull();
}

// Decodes one value by the float encoding into a finite float; the name is already quoted.
bool pvjObjectReader::DecodeFloat(const Json::Value& v, const std::string& name, float32* out) {
    // Decoding into a local leaves out unchanged on failure.
    float32 result;
    if (v.isString()) {
        if (!pvjHexToFloat(v.asString(), &result)) {
            if (m_error->empty()) *m_error = name + " is not eight hex digits";
            return false;
        }
    } else if (v.isInt64()) {
        result = static_cast<float32>(v.asInt64());
    } else if (v.isUInt64()) {
        result = static_cast<float32>(v.asUInt64());
    } else if (v.isDouble()) {
        // The negated comparison also catches NaN, for which a plain greater-than test would be
        // false.
        double d = v.asDouble();
        // Converting a double beyond float range is undefined, so such numbers are refused
        // like the infinities they would become.
        if (!(std::fabs(d) <= static_cast<double>(FLT_MAX))) {
            if (m_error->empty()) *m_error = name + " is not a finite float";
            return false;
        }
        result = static_cast<float32>(d);
    } else {
        if (m_error->empty()) *m_error = name + " is not a float";
        return false;
    }
    // Integers and range-checked doubles are finite by now, so this stops hex input such as
    // "7F800000", which is infinity.
    if (!std::isfinite(result)) {
        if (m_error->empty()) *m_error = name + " is not a finite float";
        return false;
    }
    *out = result;
    return true;
}

float32 pvjObjectReader::Float(const char* key, float32 defaultValue) {
    const Json::Value& v = Member(key);
    if (Failed() || v.isNull()) return defaultValue;
    float32 result;
    return DecodeFloat(v, Name(key), &result) ? result : defaultValue;
}

pvVec2 pvjObjectReader::Vector(const char* key) {
    const Json::Value& v = Member(key);
    if (Failed() || v.isNull()) return pvVec2(0.0f, 0.0f);
    // An integer of whatever value reads as the zero vector, without an error.
    if (v.isIntegral()) return pvVec2(0.0f, 0.0f);
    if (!v.isObject()) {
        Fail(key, "is not a vector");
        return pvVec2(0.0f, 0.0f);
    }
    // The inner reader extends the path and shares the error string, so a bad "x" under "pos" is
    // reported as "pos.x".
    pvjObjectReader inner(v, m_path.empty() ? key : m_path + "." + key, m_error);
    pvVec2 result(inner.Float("x", 0.0f), inner.Float("y", 0.0f));
    return Failed() ? pvVec2(0.0f, 0.0f) : result;
}

// The points are stored as two parallel arrays: {"x":[1,2],"y":[3,4]} gives (1,3) and (2,4).
std::vector<pvVec2> pvjObjectReader::VectorArray(const char* key) {
    std::vector<pvVec2> result;
    const Json::Value& v = Member(key);
    if (Failed() || v.isNull()) return result;
    if (!v.isObject()) {
        Fail(key, "is not a vector array");
        return result;
    }
    const std::string path = m_path.empty() ? std::string(key) : m_path + "." + key;
    const Json::Value& x = pvjMember(v, "x");
    const Json::Value& y = pvjMember(v, "y");
    if ((!x.isNull() && !x.isArray()) || (!y.isNull() && !y.isArray())) {
        Fail(key, "is not a vector array");
        return result;
    }
    // A missing array counts as length zero, so both may be absent but one alone must be empty.
    const Json::ArrayIndex count = x.isArray() ? x.size() : 0;
    const Json::ArrayIndex countY = y.isArray() ? y.size() : 0;
    if (count != countY) {
        Fail(key, "has \"x\" and \"y\" arrays of different lengths");
        return result;
    }
    result.reserve(count);
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        pvVec2 p(0.0f, 0.0f);
        const Json::Value& xi = x[i];
        const Json::Value& yi = y[i];
        // Supplies the closing quote of the name, as in "shape.x[2]".
        const std::string index = "[" + std::to_string(i) + "]\"";
        // A null element keeps the coordinate at 0.
        if (!xi.isNull() && !DecodeFloat(xi, "\"" + path + ".x" + index, &p.x)) break;
        if (!yi.isNull() && !DecodeFloat(yi, "\"" + path + ".y" + index, &p.y)) break;
        result.push_back(p);
    }
    // Drops the points read before the bad one, so callers get the whole array or nothing.
    if (Failed()) result.clear();
    return result;
}

bool pvjObjectReader::Bool(const char* key, bool defaultValue) {
    const Json::Value& v = Member(key);
    if (Failed() || v.isNull()) return defaultValue;
    if (!v.isBool()) {
        Fail(key, "is not a bool");
        return defaultValue;
    }
    return v.asBool();
}

// Both bounds are inclusive, and defaultValue is returned without being checked against them.
int32 pvjObjectReader::Int(const char* key, int32 defaultValue, int32 lo, int32 hi) {
    const Json::Value& v = Member(key);
    if (Failed() || v.isNull()) return defaultValue;
    if (!v.isIntegral()) {
        Fail(key, "is not an integer");
        return defaultValue;
    }
    // isIntegral admits integral doubles too; compare in the widest type before narrowing.
    bool inRange;
    if (v.isInt64()) {
        const Json::Int64 n = v.asInt64();
        inRange = n >= lo && n <= hi;
    } else {
        inRange = false;  // only values above the int64 range are left
    }
    if (!inRange) {
        Fail(key, "is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
        return defaultValue;
    }
    // The value passed the int64 test and lies between two int32 bounds, so neither conversion can
    // lose anything.
    return static_cast<int32>(v.asInt64());
}

std::string pvjObjectReader::String(const char* key) {
    const Json::Value& v = Member(key);
    if (Failed() || v.isNull()) return std::string();
    if (!v.isString()) {
        Fail(key, "is not a string");
        return std::string();
    }
    return v.asString();
}

// The result refers into the JSON tree or to the shared null, whose size is 0, so a loop over it
// simply does not run.
const Json::Value& pvjObjectReader::Array(const char* key) {
    const Json::Value& v = Member(key);
    if (Failed() || v.isNull()) return pvjNullValue();
    if (!v.isArray()) {
        Fail(key, "is not an array");
        return pvjNullValue();
    }
    return v;
}

pvjObjectReader pvjObjectReader::Object(const char* key) {
    const std::string path = m_path.empty() ? std::string(key) : m_path + "." + key;
    // After an error the nested reader gets null, so the member is not examined.
    if (Failed()) return pvjObjectReader(pvjNullValue(), path, m_error);
    return pvjObjectReader(Member(key), path, m_error);
}
