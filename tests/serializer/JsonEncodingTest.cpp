// Value encodings: hex text of floats, the writer's float and vector encoders, and the
// checked decoding of every encoding with its exact diagnostics.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "JsonTestSupport.h"
#include "pvJsonValues.h"

namespace {

// memcpy reads the representation without breaking the aliasing rules. Comparing these bits
// instead of the floats tells -0.0f from 0.0f and lets a NaN equal itself, neither of which ==
// does.
uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// The inverse of bitsOf, for values that are easier to give as a pattern: floatOf(1u) is the
// smallest denormal.
float floatOf(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

}  // namespace

// Each row is checked in both directions. For example, 1.5f has sign 0, biased exponent 127 and
// the top fraction bit set, so its bits are 0x3F800000 + 0x00400000 = 0x3FC00000. The sign is the
// top bit, which gives negative zero a text of its own.
TEST(JsonHex, EncodesBitPatternAsEightUpperCaseDigits) {
    struct Case {
        const char* name;
        float value;
        const char* text;
    } cases[] = {
        {"one and a half", 1.5f, "3FC00000"},
        {"minus ten", -10.0f, "C1200000"},
        {"one", 1.0f, "3F800000"},
        {"zero", 0.0f, "00000000"},
        {"negative zero", -0.0f, "80000000"},
        {"smallest denormal", floatOf(1u), "00000001"},
        {"largest float", FLT_MAX, "7F7FFFFF"},
        {"tenth", 0.1f, "3DCCCCCD"},
        {"infinity", std::numeric_limits<float>::infinity(), "7F800000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pvJson::floatToHex(c.value), c.text);
        EXPECT_EQ(bitsOf(pvJson::hexToFloat(c.text)), bitsOf(c.value));
    }
}

// Two decoders share the rows: pvjHexToFloat reports whether it accepted the text,
// pvJson::hexToFloat has only its return value. The rows with a sign, a space, a 0x prefix and the
// letter G are all eight characters long, so a length check alone would let them through.
TEST(JsonHex, DecodesEitherLetterCaseAndRefusesOtherText) {
    struct Case {
        const char* name;
        const char* text;
        bool valid;
        uint32_t bits;
    } cases[] = {
        {"upper case", "C1200000", true, 0xC1200000u},
        {"lower case", "c1200000", true, 0xC1200000u},
        {"mixed case", "3fC0000a", true, 0x3FC0000Au},
        {"seven digits", "3FC0000", false, 0},
        {"nine digits", "3FC000000", false, 0},
        {"empty", "", false, 0},
        {"non-hex letter", "3FC0000G", false, 0},
        {"sign", "-3FC0000", false, 0},
        {"spaces", " 3FC0000", false, 0},
        {"prefix", "0x3FC000", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A start value that no valid row decodes to, so a write on refusal shows up.
        float value = 123.0f;
        EXPECT_EQ(pvjHexToFloat(c.text, &value), c.valid);
        if (c.valid) {
            EXPECT_EQ(bitsOf(value), c.bits);
        } else {
            EXPECT_EQ(value, 123.0f);  // untouched
            // This 0.0f cannot be told from a decoded "00000000"; a caller that must notice bad
            // text needs pvjHexToFloat.
            EXPECT_EQ(pvJson::hexToFloat(c.text), 0.0f);
        }
    }
}

TEST(JsonHex, RoundTripsEveryBitPatternSample) {
    // A stride through all 2^32 patterns, including NaNs and denormals.
    for (uint64_t u = 0; u <= 0xFFFFFFFFull; u += 0x00F0F0F1ull) {
        // The counter is 64 bits wide so that it can pass 0xFFFFFFFF and end the loop; a 32-bit
        // one would wrap round for ever. The stride gives 272 samples.
        const uint32_t bits = static_cast<uint32_t>(u);
        float value = 0.0f;
        ASSERT_TRUE(pvjHexToFloat(pvJson::floatToHex(floatOf(bits)), &value));
        // A float comparison would fail on the NaN samples even when the pattern survives.
        ASSERT_EQ(bitsOf(value), bits);
    }
}

// Zero and one become bare integers in both modes, and negative zero loses its sign. Other values
// are hex text in compact mode, which keeps the exact bits, and decimal numbers in readable mode.
// There 0.1f is widened to double first, so narrowing 0.10000000149011612 gives the same float
// back.
TEST(JsonEncoders, FloatEncodingByMode) {
    struct Case {
        const char* name;
        float value;
        const char* compact;   // styled text of the member in compact mode
        const char* readable;  // and in readable mode
    } cases[] = {
        {"zero is the integer 0", 0.0f, "0", "0"},
        {"negative zero is the integer 0", -0.0f, "0", "0"},
        {"one is the integer 1", 1.0f, "1", "1"},
        {"other values are hex or numbers", 1.5f, "\"3FC00000\"", "1.5"},
        {"negative", -10.0f, "\"C1200000\"", "-10.0"},
        {"a tenth widens exactly", 0.1f, "\"3DCCCCCD\"", "0.10000000149011612"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool readable : {false, true}) {
            JsonProbe probe(readable);
            Json::Value obj;
            probe.floatToJson("k", c.value, obj);
            Json::FastWriter writer;
            // FastWriter ends its output with a newline, so the expected text does too.
            EXPECT_EQ(writer.write(obj), std::string("{\"k\":") + (readable ? c.readable : c.compact) + "}\n");
        }
    }
}

// A vector collapses to 0 only when both members are zero; with one zero member it stays an
// object. Array elements have fewer shortcuts: compact mode writes 1.0f as hex but zero still as
// 0, and readable mode writes 1.0 and 0.0.
TEST(JsonEncoders, VectorAndVectorArrayEncodings) {
    JsonProbe compact(false), readable(true);
    Json::FastWriter writer;
    struct Case {
        const char* name;
        JsonProbe* probe;
        pvVec2 v;
        // -1 writes x and y as plain members; 0 and up is the position in the parallel "x" and "y"
        // arrays.
        int index;
        const char* text;
    } cases[] = {
        {"zero vector is the integer 0", &compact, pvVec2(0.0f, 0.0f), -1, "{\"v\":0}"},
        {"negative zero vector is 0", &compact, pvVec2(-0.0f, 0.0f), -1, "{\"v\":0}"},
        {"vector members by the float encoding", &compact, pvVec2(1.0f, 1.5f), -1,
         "{\"v\":{\"x\":1,\"y\":\"3FC00000\"}}"},
        {"vector with one zero member", &compact, pvVec2(0.0f, -10.0f), -1, "{\"v\":{\"x\":0,\"y\":\"C1200000\"}}"},
        {"readable vector", &readable, pvVec2(0.5f, 1.0f), -1, "{\"v\":{\"x\":0.5,\"y\":1}}"},
        {"array element: 1 is not special", &compact, pvVec2(1.0f, 0.0f), 0, "{\"v\":{\"x\":[\"3F800000\"],\"y\":[0]}}"},
        {"readable array element", &readable, pvVec2(1.0f, 0.0f), 0, "{\"v\":{\"x\":[1.0],\"y\":[0.0]}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value obj;
        c.probe->vecToJson("v", c.v, obj, c.index);
        EXPECT_EQ(writer.write(obj), std::string(c.text) + "\n");
    }

    // Elements fill the parallel arrays in order.
    Json::Value obj;
    // Both calls get the same obj, so the second must extend the arrays left by the first. A zero
    // member still takes its place, which keeps the x and y of one vector at the same index.
    compact.vecToJson("v", pvVec2(1.5f, 0.0f), obj, 0);
    compact.vecToJson("v", pvVec2(0.0f, -10.0f), obj, 1);
    EXPECT_EQ(writer.write(obj), "{\"v\":{\"x\":[\"3FC00000\",0],\"y\":[0,\"C1200000\"]}}\n");
}

// [SECTION] Checked decoding

namespace {

// One slot per kind of value. decode() fills the slot it was asked for and leaves the others as
// initialised here.
struct Decoded {
    std::string error;
    float f = 0.0f;
    pvVec2 v = pvVec2(0.0f, 0.0f);
    std::vector<pvVec2> array;
    bool b = false;
    int i = 0;
    std::string s;
};

// kind selects the reader method for key "k". The defaults passed in (7.0f, true, 9) differ from
// the initial values in Decoded, so a returned default can be told from a slot that was not
// written.
Decoded decode(const char* json, char kind) {
    Decoded d;
    Json::Value obj = parseJson(json);
    pvjObjectReader r(obj, "shape", &d.error);
    switch (kind) {
        case 'f': d.f = r.Float("k", 7.0f); break;
        case 'v': d.v = r.Vector("k"); break;
        case 'a': d.array = r.VectorArray("k"); break;
        case 'b': d.b = r.Bool("k", true); break;
        case 'i': d.i = r.Int("k", 9, -5, 300); break;
        case 's': d.s = r.String("k"); break;
    }
    return d;
}

}  // namespace

// Null counts as missing, and a refused value yields the default 7.0f as well.
// 18446744073709551615 is 2^64 - 1, which rounds to 2^64 as a float. 1e39 is a finite double but
// has no finite float, and "7F800000" is eight valid digits but infinite, so both are refused for
// their value.
TEST(JsonDecoding, FloatEncoding) {
    struct Case {
        const char* name;
        const char* json;
        float expected;
        const char* error;
    } cases[] = {
        {"missing key gives the default", "{}", 7.0f, ""},
        {"null gives the default", "{\"k\":null}", 7.0f, ""},
        {"integer", "{\"k\":-3}", -3.0f, ""},
        {"large unsigned integer", "{\"k\":18446744073709551615}", 18446744073709551615.0f, ""},
        {"hex text", "{\"k\":\"3FC00000\"}", 1.5f, ""},
        {"lower-case hex", "{\"k\":\"c1200000\"}", -10.0f, ""},
        {"number", "{\"k\":0.25}", 0.25f, ""},
        {"number rounded to float", "{\"k\":0.1}", 0.1f, ""},
        {"largest float as a number", "{\"k\":3.4028234663852886e38}", FLT_MAX, ""},
        {"short hex", "{\"k\":\"3FC0\"}", 7.0f, "\"shape.k\" is not eight hex digits"},
        {"long hex", "{\"k\":\"3FC000000\"}", 7.0f, "\"shape.k\" is not eight hex digits"},
        {"not hex", "{\"k\":\"one\"}", 7.0f, "\"shape.k\" is not eight hex digits"},
        {"infinite hex", "{\"k\":\"7F800000\"}", 7.0f, "\"shape.k\" is not a finite float"},
        {"NaN hex", "{\"k\":\"7FC00000\"}", 7.0f, "\"shape.k\" is not a finite float"},
        {"beyond float range", "{\"k\":1e39}", 7.0f, "\"shape.k\" is not a finite float"},
        {"beyond float range, negative", "{\"k\":-4e38}", 7.0f, "\"shape.k\" is not a finite float"},
        {"bool", "{\"k\":true}", 7.0f, "\"shape.k\" is not a float"},
        {"array", "{\"k\":[1]}", 7.0f, "\"shape.k\" is not a float"},
        {"object", "{\"k\":{\"x\":1}}", 7.0f, "\"shape.k\" is not a float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.json, 'f');
        EXPECT_EQ(d.error, c.error);
        EXPECT_EQ(bitsOf(d.f), bitsOf(c.expected));
    }
}

// An integer of any value stands for the zero vector, so 5 is accepted while 0.5 is refused.
// Members follow the float encoding with a default of 0, and a problem in one is reported under
// its own path, such as "shape.k.x".
TEST(JsonDecoding, VectorEncoding) {
    struct Case {
        const char* name;
        const char* json;
        pvVec2 expected;
        const char* error;
    } cases[] = {
        {"missing", "{}", pvVec2(0.0f, 0.0f), ""},
        {"integer 0", "{\"k\":0}", pvVec2(0.0f, 0.0f), ""},
        {"any integer is the zero vector", "{\"k\":5}", pvVec2(0.0f, 0.0f), ""},
        {"object", "{\"k\":{\"x\":1,\"y\":\"C1200000\"}}", pvVec2(1.0f, -10.0f), ""},
        {"missing member counts 0", "{\"k\":{\"y\":2}}", pvVec2(0.0f, 2.0f), ""},
        {"readable numbers", "{\"k\":{\"x\":0.5,\"y\":-0.25}}", pvVec2(0.5f, -0.25f), ""},
        {"string", "{\"k\":\"3FC00000\"}", pvVec2(0.0f, 0.0f), "\"shape.k\" is not a vector"},
        {"array", "{\"k\":[1,2]}", pvVec2(0.0f, 0.0f), "\"shape.k\" is not a vector"},
        {"fraction", "{\"k\":0.5}", pvVec2(0.0f, 0.0f), "\"shape.k\" is not a vector"},
        {"bad member", "{\"k\":{\"x\":\"zz\"}}", pvVec2(0.0f, 0.0f), "\"shape.k.x\" is not eight hex digits"},
        {"member of wrong type", "{\"k\":{\"y\":[]}}", pvVec2(0.0f, 0.0f), "\"shape.k.y\" is not a float"},
        {"infinite member", "{\"k\":{\"x\":\"FF800000\"}}", pvVec2(0.0f, 0.0f), "\"shape.k.x\" is not a finite float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.json, 'v');
        EXPECT_EQ(d.error, c.error);
        EXPECT_EQ(d.v.x, c.expected.x);
        EXPECT_EQ(d.v.y, c.expected.y);
    }
}

// The two arrays are paired by index: x [0,"3F800000",0.5] with y [1,"C1200000",2] gives (0,1),
// (1,-10) and (0.5,2). A missing y counts as length 0 and fails the length check. One bad element
// discards the whole result, including the elements before it.
TEST(JsonDecoding, VectorArrayEncoding) {
    struct Case {
        const char* name;
        const char* json;
        std::vector<pvVec2> expected;
        const char* error;
    } cases[] = {
        {"missing", "{}", {}, ""},
        {"empty arrays", "{\"k\":{\"x\":[],\"y\":[]}}", {}, ""},
        {"mixed encodings", "{\"k\":{\"x\":[0,\"3F800000\",0.5],\"y\":[1,\"C1200000\",2]}}",
         {pvVec2(0.0f, 1.0f), pvVec2(1.0f, -10.0f), pvVec2(0.5f, 2.0f)}, ""},
        {"null elements count 0", "{\"k\":{\"x\":[null],\"y\":[3]}}", {pvVec2(0.0f, 3.0f)}, ""},
        {"lengths differ", "{\"k\":{\"x\":[1,2],\"y\":[1]}}", {},
         "\"shape.k\" has \"x\" and \"y\" arrays of different lengths"},
        {"missing y", "{\"k\":{\"x\":[1]}}", {}, "\"shape.k\" has \"x\" and \"y\" arrays of different lengths"},
        {"not an object", "{\"k\":[1,2]}", {}, "\"shape.k\" is not a vector array"},
        {"x not an array", "{\"k\":{\"x\":1,\"y\":[1]}}", {}, "\"shape.k\" is not a vector array"},
        {"bad element", "{\"k\":{\"x\":[1,\"bad\"],\"y\":[1,2]}}", {}, "\"shape.k.x[1]\" is not eight hex digits"},
        {"element of wrong type", "{\"k\":{\"x\":[1,2],\"y\":[1,{}]}}", {}, "\"shape.k.y[1]\" is not a float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.json, 'a');
        EXPECT_EQ(d.error, c.error);
        // Stops here on a mismatch, since the loop indexes d.array by the expected size.
        ASSERT_EQ(d.array.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(d.array[i].x, c.expected[i].x);
            EXPECT_EQ(d.array[i].y, c.expected[i].y);
        }
    }
}

// An integer is judged by its value, not its spelling: 300.0 passes, 2.5 does not. The limits -5
// and 300 are themselves allowed, and a number beyond 64 signed bits is reported as out of range,
// not as a wrong type.
TEST(JsonDecoding, BoolIntAndStringEncodings) {
    struct Case {
        const char* name;
        // The letter given to decode(). It also decides which of b, i and s is compared; the other
        // two are fillers.
        char kind;
        const char* json;
        bool b;
        int i;
        const char* s;
        const char* error;
    } cases[] = {
        {"bool missing gives the default", 'b', "{}", true, 0, "", ""},
        {"bool false", 'b', "{\"k\":false}", false, 0, "", ""},
        {"bool null gives the default", 'b', "{\"k\":null}", true, 0, "", ""},
        {"bool from number", 'b', "{\"k\":0}", true, 0, "", "\"shape.k\" is not a bool"},
        {"bool from text", 'b', "{\"k\":\"false\"}", true, 0, "", "\"shape.k\" is not a bool"},
        {"int missing gives the default", 'i', "{}", false, 9, "", ""},
        {"int", 'i', "{\"k\":-5}", false, -5, "", ""},
        {"int from an integral number", 'i', "{\"k\":300.0}", false, 300, "", ""},
        {"int below range", 'i', "{\"k\":-6}", false, 9, "", "\"shape.k\" is out of range (-5 to 300)"},
        {"int above range", 'i', "{\"k\":301}", false, 9, "", "\"shape.k\" is out of range (-5 to 300)"},
        {"int beyond 64 bits", 'i', "{\"k\":18446744073709551615}", false, 9, "",
         "\"shape.k\" is out of range (-5 to 300)"},
        {"int from a fraction", 'i', "{\"k\":2.5}", false, 9, "", "\"shape.k\" is not an integer"},
        {"int from text", 'i', "{\"k\":\"2\"}", false, 9, "", "\"shape.k\" is not an integer"},
        {"string", 's', "{\"k\":\"name\"}", false, 0, "name", ""},
        {"string missing", 's', "{}", false, 0, "", ""},
        {"string from number", 's', "{\"k\":3}", false, 0, "", "\"shape.k\" is not a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.json, c.kind);
        EXPECT_EQ(d.error, c.error);
        if (c.kind == 'b') {
            EXPECT_EQ(d.b, c.b);
        } else if (c.kind == 'i') {
            EXPECT_EQ(d.i, c.i);
        } else {
            EXPECT_EQ(d.s, c.s);
        }
    }
}

// The first refusal sticks. "b" is bad in a different way, yet the message stays that of "a", and
// "c" returns the default 7.0f although it holds a valid 2. A caller can therefore read all its
// fields and test Failed() once at the end.
TEST(JsonDecoding, FirstProblemWinsAndLaterReadsGiveDefaults) {
    std::string error;
    Json::Value obj = parseJson("{\"a\":true,\"b\":\"x\",\"c\":2}");
    pvjObjectReader r(obj, "", &error);
    EXPECT_EQ(r.Float("a", 5.0f), 5.0f);
    EXPECT_EQ(r.Float("b", 6.0f), 6.0f);
    EXPECT_EQ(r.Float("c", 7.0f), 7.0f);  // valid, but the object is already refused
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(error, "\"a\" is not a float");
}

// jsoncpp throws on a member lookup in an array, number, string or bool, so the reader has to
// notice the type first. The message names the object itself, not the key asked for.
TEST(JsonDecoding, NonObjectIsRefusedWithoutThrowing) {
    struct Case {
        const char* name;
        const char* json;
    } cases[] = {{"array", "[1,2]"}, {"number", "3"}, {"string", "\"s\""}, {"bool", "true"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        Json::Value v = parseJson(c.json);
        pvjObjectReader r(v, "circle", &error);
        EXPECT_EQ(r.Float("radius", 1.0f), 1.0f);
        EXPECT_FALSE(r.Has("radius"));
        EXPECT_EQ(error, "\"circle\" is not an object");
    }
}
