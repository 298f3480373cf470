// SPDX-License-Identifier: AGPL-3.0-or-later
// The VST3 editor's view as a host that scales it through PreSonus' view-scaling interface sees
// it: Ardour on Linux passes its GUI scale no other way. Steinberg's content scale support took
// over that interface's identifier and layout, which the framework's wrapper answers; JUCE's own
// hosting asks by Steinberg's name, so the built binary is driven here through the interfaces.
#include "HostedPlugin.h"
#include "lookandfeel/Geometry.h"

// The SDK's declarations only: the host's JUCE defines the interface identifiers it uses.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#include <juce_audio_processors/format_types/pslextensions/ipslviewscaling.h>

#include <gtest/gtest.h>

#include <cmath>

namespace Presonus
{
DEF_CLASS_IID (IPlugInViewScaling)
}

namespace
{
using namespace Steinberg;

using kalvo::geometry::windowHeight;
using kalvo::geometry::windowWidth;

template <typename Interface>
struct Released
{
    void operator() (Interface* object) const { object->release(); }
};

template <typename Interface>
using Owned = std::unique_ptr<Interface, Released<Interface>>;

/** The built plug-in's module, entered as VST3 hosts on Linux enter it, and its factory. */
class Vst3Module
{
public:
    Vst3Module()
    {
        const auto binaries = juce::File (kalvo::test::builtVst3().bundle).findChildFiles (juce::File::findFiles, true, "*.so");

        if (binaries.size() != 1 || ! library.open (binaries[0].getFullPathName()))
            return;

        using ModuleEntry = bool (*) (void*);
        using GetFactory = IPluginFactory* (*)();
        const auto moduleEntry = reinterpret_cast<ModuleEntry> (library.getFunction ("ModuleEntry"));
        const auto getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory"));

        if (moduleEntry != nullptr && getFactory != nullptr && moduleEntry (library.getNativeHandle()))
            factory.reset (getFactory());
    }

    ~Vst3Module()
    {
        factory.reset();

        if (const auto moduleExit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit")))
            moduleExit();
    }

    /** A new instance of the first class of the category, as the interface. */
    template <typename Interface>
    Owned<Interface> create (const char* category)
    {
        for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            void* object = nullptr;

            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0
                && factory->createInstance (info.cid, Interface::iid, &object) == kResultOk)
                return Owned<Interface> (static_cast<Interface*> (object));
        }

        return nullptr;
    }

    bool loaded() const { return factory != nullptr; }

private:
    juce::DynamicLibrary library;
    Owned<IPluginFactory> factory;
};

struct ViewScalingCase
{
    float scale;
    int width, height;
};

/** The editor's view, from a component and controller set up as hosts set them up. */
class Vst3ViewScalingTest : public testing::TestWithParam<ViewScalingCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.loaded());
        component = module.create<Vst::IComponent> (kVstAudioEffectClass);
        controller = module.create<Vst::IEditController> (kVstComponentControllerClass);
        ASSERT_NE (component, nullptr);
        ASSERT_NE (controller, nullptr);
        ASSERT_EQ (component->initialize (nullptr), kResultOk);
        ASSERT_EQ (controller->initialize (nullptr), kResultOk);
        componentPoint = FUnknownPtr<Vst::IConnectionPoint> (component.get());
        controllerPoint = FUnknownPtr<Vst::IConnectionPoint> (controller.get());
        ASSERT_TRUE (componentPoint && controllerPoint);
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        view.reset (controller->createView (Vst::ViewType::kEditor));
        ASSERT_NE (view, nullptr);
    }

    void TearDown() override
    {
        view.reset();

        if (componentPoint && controllerPoint)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        if (controller != nullptr)
            controller->terminate();

        if (component != nullptr)
            component->terminate();
    }

    /** The scale given as Ardour gives it. */
    void scaleAsArdourDoes (float scale)
    {
        FUnknownPtr<Presonus::IPlugInViewScaling> scaling (view.get());
        ASSERT_TRUE (scaling) << "the view does not answer PreSonus' view scaling";
        EXPECT_EQ (scaling->setContentScaleFactor (scale), kResultTrue);
    }

    void expectSize (int width, int height)
    {
        ViewRect size;
        ASSERT_EQ (view->getSize (&size), kResultOk);
        EXPECT_EQ (size.getWidth(), width);
        EXPECT_EQ (size.getHeight(), height);
    }

    Vst3Module module;
    Owned<Vst::IComponent> component;
    Owned<Vst::IEditController> controller;
    FUnknownPtr<Vst::IConnectionPoint> componentPoint, controllerPoint;
    Owned<IPlugView> view;
};

TEST_P (Vst3ViewScalingTest, ViewTakesTheScaleThroughPresonusInterface)
{
    const auto [scale, width, height] = GetParam();
    scaleAsArdourDoes (scale);
    expectSize (width, height);
}

TEST_P (Vst3ViewScalingTest, ViewKeepsItsSizeInAWiderHostWindow)
{
    // Ardour makes its plug-in window at least as wide as its own toolbar: 419 pixels at 100 %.
    constexpr int toolbarExcess = 14;
    const auto [scale, width, height] = GetParam();
    scaleAsArdourDoes (scale);

    ViewRect wider { 0, 0, width + toolbarExcess, height };
    EXPECT_EQ (view->onSize (&wider), kResultTrue);
    expectSize (width, height);
}

// The editor's size times the scale, to the nearest whole pixel.
INSTANTIATE_TEST_SUITE_P (
    Scales,
    Vst3ViewScalingTest,
    testing::Values (ViewScalingCase { 1.0f, windowWidth, windowHeight },
                     ViewScalingCase { 1.25f, 506, 675 },
                     ViewScalingCase { 1.5f, 608, 810 },
                     ViewScalingCase { 2.0f, 810, 1080 }),
    [] (const auto& testInfo) { return "x" + std::to_string ((int) std::lround (testInfo.param.scale * 100)); });
} // namespace
