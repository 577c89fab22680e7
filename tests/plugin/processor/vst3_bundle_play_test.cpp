// The built bundle as a VST3 host sees it: parameters, latency, a pad played through
// one-finger mode, and a copy that runs on the libraries it carries.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<juce::AudioPluginInstance> loadBundle(const juce::String& path, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, path);
    if (types.size() != 1) {
        error = "no single plug-in in " + path;
        return nullptr;
    }
    return format.createInstanceFromDescription(*types[0], 48000.0, 512, error);
}

juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(100) == name)
            return parameter;
    return nullptr;
}

// Plays a one-finger key and returns the loudest sample of a few blocks.
float playOneFingerKey(juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay(48000.0, 512);
    if (auto* oneFinger = parameterNamed(plugin, "One Finger"))
        oneFinger->setValue(1.0f);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 67, 0.9f), 0);
    float loudest = 0.0f;
    for (int block = 0; block < 16; ++block) {
        plugin.processBlock(buffer, midi);
        midi.clear();
        loudest = std::max(loudest, buffer.getMagnitude(0, 512));
    }
    plugin.releaseResources();
    return loudest;
}

TEST(Vst3Bundle, ReportsItsParametersAndLatencyAndPlaysAPad)
{
    juce::String error;
    auto plugin = loadBundle(ZEMBRIK_VST3_BUNDLE, error);
    ASSERT_NE(plugin, nullptr) << error;

    const auto& parameters = plugin->getParameters();
    ASSERT_GE(parameters.size(), 105);
    EXPECT_EQ(parameters[0]->getName(100), "Key");
    EXPECT_EQ(parameters[104]->getName(100), "Note Volume End");
    EXPECT_NE(parameterNamed(*plugin, "OSC 3 Route"), nullptr);

    // JUCE's host reads the latency while it sets the plug-in up, before the plug-in's own
    // prepareToPlay; the second activation sees what the first one reported.
    plugin->prepareToPlay(48000.0, 512);
    plugin->releaseResources();
    plugin->prepareToPlay(48000.0, 512);
    EXPECT_EQ(plugin->getLatencySamples(), 128);
    EXPECT_GT(playOneFingerKey(*plugin), 0.01f);
}

// The dependencies `ldd` resolves for a binary, as "name => path" lines.
juce::StringArray resolvedLibraries(const juce::File& binary)
{
    juce::ChildProcess ldd;
    if (!ldd.start(juce::StringArray{"ldd", binary.getFullPathName()}))
        return {};
    juce::StringArray lines;
    lines.addLines(ldd.readAllProcessOutput());
    lines.removeEmptyStrings();
    return lines;
}

// Libraries every Debian desktop has: the C and C++ run times, what JUCE's graphics need, and
// the ALSA library that its audio-device code (reached through the on-screen keyboard) links.
bool isDesktopLibrary(const juce::String& line)
{
    for (const char* name : {"linux-vdso", "ld-linux", "libc.so", "libm.so", "libstdc++", "libgcc_s", "libfreetype",
                             "libpng16", "libz.so", "libbrotli", "libjpeg", "libasound"})
        if (line.trim().startsWith(name) || line.contains(juce::String("/") + name))
            return true;
    return false;
}

TEST(Vst3Bundle, ACopyRunsOnTheLibrariesItCarries)
{
    const juce::File built(ZEMBRIK_VST3_BUNDLE);
    juce::TemporaryFile place;
    const juce::File copyRoot = place.getFile();
    ASSERT_TRUE(copyRoot.createDirectory());
    const juce::File copy = copyRoot.getChildFile("Zembrik.vst3");
    ASSERT_TRUE(built.copyDirectoryTo(copy));
    const juce::File module = copy.getChildFile("Contents/x86_64-linux/Zembrik.so");
    ASSERT_TRUE(module.existsAsFile());

    const auto libraries = resolvedLibraries(module);
    ASSERT_FALSE(libraries.isEmpty());
    bool carriesFft = false;
    for (const auto& line : libraries) {
        if (line.contains("libkissfft")) {
            carriesFft = true;
            EXPECT_TRUE(line.contains(module.getParentDirectory().getFullPathName())) << line;
        } else {
            EXPECT_TRUE(isDesktopLibrary(line)) << line;
        }
        EXPECT_FALSE(line.contains("not found")) << line;
    }
    EXPECT_TRUE(carriesFft);

    juce::String error;
    auto plugin = loadBundle(copy.getFullPathName(), error);
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_GT(playOneFingerKey(*plugin), 0.01f);
    plugin.reset();
    copyRoot.deleteRecursively();
}

} // namespace
