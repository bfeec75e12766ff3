// What a host sees when it loads the library and creates the effect.
#include <gtest/gtest.h>

#include "host.h"

using namespace host;

// Both exported names must resolve to the same function address.
TEST(Entry, BothNamesAreOneFunction) {
    ASSERT_NE(entry("VSTPluginMain"), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(entry("main")),
              reinterpret_cast<void*>(entry("VSTPluginMain")));
}

TEST(Entry, NoEffectForVersionZeroOrNoCallback) {
    // Fresh request state, so the callback reports only the version set next.
    requests() = Requests{};
    requests().version = 0;
    EXPECT_EQ(entry()(callback), nullptr);
    EXPECT_EQ(entry("main")(callback), nullptr);
    // A null host callback is refused whatever version the requests hold.
    EXPECT_EQ(entry()(nullptr), nullptr);
    requests().version = 1;  // the oldest versioned host still gets one
    AEffect* e = entry()(callback);
    ASSERT_NE(e, nullptr);
    // This effect was created outside an Instance, so it is closed here by hand.
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
}

TEST(Record, FieldsAfterConstruction) {
    Instance p(false);
    AEffect* e = p.e;
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->flags, 57);  // editor, mono (deprecated), replacing, chunks; no doubles
    EXPECT_EQ(e->uniqueID, vstFourCC('K', 'L', 'v', 'n'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 6);
    EXPECT_EQ(e->numPrograms, 90);
    EXPECT_EQ(e->numParams, 48);
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_NE(e->processReplacing, nullptr);
    // A new instance starts on program 0.
    EXPECT_EQ(p.program(), 0);
}

// Each opcode is sent with value 1 and a null pointer, except effProcessEvents, which gets an
// empty event list; the name query and the two parameter queries answer 0 and write nothing.
TEST(Record, DispatcherAnswers) {
    Instance p;
    struct Case {
        VstInt32 opcode;
        VstIntPtr answer;
    } cases[] = {
        {effGetPlugCategory, kPlugCategRoomFx},
        {effGetVendorVersion, 2910},
        {effGetVstVersion, 2400},
        {effGetTailSize, 0},
        {effSetBypass, 0},
        {effSetProcessPrecision, 0},
        {effProcessEvents, 0},
        {effCanBeAutomated, 1},
        {effSetEditKnobMode, 1},
    };
    VstEvents events{};
    for (const Case& c : cases) {
        void* ptr = c.opcode == effProcessEvents ? &events : nullptr;
        EXPECT_EQ(p.dispatch(c.opcode, 0, 1, ptr), c.answer) << "opcode " << c.opcode;
    }
    EXPECT_EQ(p.text(effGetProductString), "Kelvoran");
    EXPECT_EQ(p.text(effGetVendorString), "Brenvale");
    char name[64] = "untouched";
    EXPECT_EQ(p.dispatch(effGetEffectName, 0, 0, name), 0);
    EXPECT_STREQ(name, "untouched");
    char text[64] = "7";
    VstParameterProperties properties{};
    EXPECT_EQ(p.dispatch(effString2Parameter, 0, 0, text), 0);
    EXPECT_EQ(p.dispatch(effGetParameterProperties, 0, 0, &properties), 0);
}

// Only the four listed capabilities answer 1; everything else answers -1, including case changes,
// a trailing space, a prefix of a known string and the empty string.
TEST(Record, CanDoIsExactAndCaseSensitive) {
    Instance p;
    struct Case {
        const char* query;
        VstIntPtr answer;
    } cases[] = {
        {"receiveVstEvents", 1},
        {"plugAsChannelInsert", 1},
        {"4in8out", 1},
        {"mixDryWet", 1},
        {"receiveVstMidiEvent", -1},
        {"sendVstEvents", -1},
        {"mixdrywet", -1},
        {"MixDryWet", -1},
        {"mixDryWet ", -1},
        {"mixDry", -1},
        {"", -1},
        {"bypass", -1},
    };
    for (const Case& c : cases) {
        // A writable copy, because the query is passed as a non-const pointer.
        std::string query = c.query;
        EXPECT_EQ(p.dispatch(effCanDo, 0, 0, query.data()), c.answer) << '"' << c.query << '"';
    }
}

// The editor gives a 704 by 560 rectangle before any window exists, and idle, close, parameter
// changes and rendering all work without one.
TEST(Record, EditorObjectWithoutWindow) {
    Instance p;
    ERect* rect = nullptr;
    ASSERT_EQ(p.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 704);
    EXPECT_EQ(rect->bottom - rect->top, 560);
    // Idle and close without a window are harmless, and everything works with no
    // window in existence.
    p.dispatch(effEditIdle);
    p.dispatch(effEditClose);
    p.set(13, 0.25f);
    EXPECT_EQ(p.get(13), 0.25f);
    EXPECT_GT(peak(p.impulse(44100)[0]), 1e-3f);
}

TEST(Record, InstancesAreIndependent) {
    Instance a, b;
    const float before = b.get(0);
    // The new value always differs from b's starting value, so a change leaking from a into b
    // would be caught.
    a.set(0, before == 0.125f ? 0.25f : 0.125f);
    a.selectProgram(7);
    EXPECT_EQ(a.program(), 7);
    EXPECT_EQ(b.program(), 0);
    EXPECT_EQ(b.get(0), before);
}
