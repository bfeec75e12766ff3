// The layer linked into a shared library and driven only through the C ABI,
// the way a host sees a plug-in.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "vst/aeffect.h"

namespace {

// Answers 2400 to audioMasterVersion and 0 to every other request; the test later expects
// effGetVstVersion to come back as 2400 as well.
VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

using Entry = AEffect* (*)(audioMasterCallback);

TEST(Library, HostLoadsDrivesAndClosesThePlugin) {
    // RTLD_NOW resolves every symbol at load, so an unresolved reference in the plug-in fails here
    // with the dlerror text and not in a later call.
    void* lib = dlopen(PROBE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto entry = reinterpret_cast<Entry>(dlsym(lib, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    // Looking up a mangled C++ member of the interface layer must fail, which shows the library
    // exports only its C entry point.
    EXPECT_EQ(dlsym(lib, "_ZN11AudioEffect10dispatcherEiilPvf"), nullptr)
        << "only the entry is exported";

    AEffect* e = entry(host);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, vstFourCC('T', 'e', 's', 't'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0), 2400);

    char text[kVstMaxProductStrLen] = {};
    EXPECT_EQ(e->dispatcher(e, effGetProductString, 0, 0, text, 0), 1);
    EXPECT_STREQ(text, "Tiny");
    char insert[] = "plugAsChannelInsert", other[] = "plugAsSend";
    EXPECT_EQ(e->dispatcher(e, effCanDo, 0, 0, insert, 0), 1);
    EXPECT_EQ(e->dispatcher(e, effCanDo, 0, 0, other, 0), -1);

    // A gain of 0.5 halves each sample: l[2] = 4 gives ol[2] = 2, and r[1] = -2 gives orr[1] = -1.
    e->setParameter(e, 0, 0.5f);
    EXPECT_EQ(e->getParameter(e, 0), 0.5f);
    float l[3] = {1, 2, 4}, r[3] = {-1, -2, -4}, ol[3], orr[3];
    float* ins[] = {l, r};
    float* outs[] = {ol, orr};
    e->processReplacing(e, ins, outs, 3);
    EXPECT_EQ(ol[2], 2.0f);
    EXPECT_EQ(orr[1], -1.0f);

    // Switches processing on and then off before effClose, the order a host follows when it
    // unloads a plug-in.
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0);
    EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0), 1);
    // The AEffect is not touched after effClose, because its code goes away with the library.
    dlclose(lib);
}

}  // namespace
