// How the VST3 wrapper in the built bundle reads the state a host hands over, before the
// plug-in's own reader sees it: the private data it appends to the plug-in's state (its bypass
// switch, behind a 64-bit size and a marker) and the host's stream. A state whose sizes or
// counts do not fit returns at once and leaves the instance as it was, or restores the plug-in's
// state in front of them; a state as the wrapper writes it still comes back whole, bypass
// included.
#include "plugin/processor/documents/document_fixtures.h"
#include "plugin/processor/documents/hosted_zembrik.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>

namespace {

using zembrik::test::hostedZembrik;
using zembrik::test::Watchdog;

constexpr const char* privateDataMarker = "JUCEPrivateData";

// The component's state as the wrapper writes it: JUCE's host keeps it as base-64 text in a
// document of its own.
juce::MemoryBlock componentState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation(hostState);
    juce::MemoryBlock bytes;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize())))
        if (const auto* component = xml->getChildByName("IComponent"))
            bytes.fromBase64Encoding(component->getAllSubText());
    return bytes;
}

// Hands the component these bytes as its state, the way JUCE's host does.
void setComponentState(juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    juce::XmlElement hostState("VST3PluginState");
    hostState.createNewChildElement("IComponent")->addTextElement(bytes.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(hostState, block);
    instance.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// The private data the wrapper writes for a bypass value.
std::string privateDataFor(bool bypassed)
{
    juce::ValueTree tree(privateDataMarker);
    tree.setProperty("Bypass", bypassed, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

// A component state: the plug-in's state, the wrapper's 64-bit zero, the private data, the size
// it is announced with and the marker.
juce::MemoryBlock withPrivateData(const juce::MemoryBlock& pluginState, const std::string& privateData,
                                  uint64_t announcedSize)
{
    juce::MemoryOutputStream out;
    out << pluginState;
    out.writeInt64(0);
    out.write(privateData.data(), privateData.size());
    out.writeInt64(static_cast<juce::int64>(announcedSize));
    out << privateDataMarker;
    return out.getMemoryBlock();
}

std::string asText(const juce::MemoryBlock& bytes)
{
    return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

// What the wrapper appends to the plug-in's state for a bypass value.
std::string appendedFor(bool bypassed)
{
    const std::string privateData = privateDataFor(bypassed);
    return asText(withPrivateData({}, privateData, privateData.size()));
}

// What a component state says, read back from the instance: the plug-in's parameter values by id
// and the wrapper's bypass switch.
struct ReadBack {
    std::map<juce::String, double> values;
    bool bypassed = false;
};

ReadBack readBack(juce::AudioPluginInstance& instance)
{
    const juce::MemoryBlock bytes = componentState(instance);
    ReadBack s;
    s.bypassed = asText(bytes).ends_with(appendedFor(true));
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary(bytes.getData(), static_cast<int>(bytes.getSize())))
        for (const auto* param : xml->getChildWithTagNameIterator("PARAM"))
            s.values[param->getStringAttribute("id")] = param->getDoubleAttribute("value");
    return s;
}

void expectSame(const ReadBack& actual, const ReadBack& expected, const std::string& what)
{
    EXPECT_EQ(actual.bypassed, expected.bypassed) << what;
    ASSERT_EQ(actual.values.size(), expected.values.size()) << what;
    for (const auto& [id, value] : expected.values)
        EXPECT_NEAR(actual.values.at(id), value, 1.0e-4 * (1.0 + std::abs(value))) << what << ": " << id;
}

struct Vst3WrapperState : ::testing::Test {
    juce::VST3PluginFormat format;
    Watchdog watchdog{std::chrono::seconds(60)};
    std::unique_ptr<juce::AudioPluginInstance> instance;

    // A state saved by another instance, with parameters away from their defaults and the
    // bypass on, and the plug-in's own state inside it.
    juce::MemoryBlock saved;
    juce::MemoryBlock savedPluginState;
    ReadBack whatWasSaved;

    void SetUp() override
    {
        auto source = hostedZembrik(format);
        ASSERT_NE(source, nullptr) << ZEMBRIK_VST3_BUNDLE;
        for (auto* parameter : source->getParameters()) {
            const juce::String name = parameter->getName(64);
            if (name == "Glide" || name == "Wash" || name == "Detune")
                parameter->setValueNotifyingHost(0.7f);
        }
        ASSERT_NE(source->getBypassParameter(), nullptr);
        source->getBypassParameter()->setValueNotifyingHost(1.0f);
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        source->processBlock(buffer, midi);
        saved = componentState(*source);
        whatWasSaved = readBack(*source);
        ASSERT_TRUE(whatWasSaved.bypassed);
        savedPluginState = juce::MemoryBlock(saved.getData(), saved.getSize() - appendedFor(true).size());

        instance = hostedZembrik(format);
        ASSERT_NE(instance, nullptr);
        ASSERT_NE(readBack(*instance).values, whatWasSaved.values) << "the saved state moved parameters";
    }
};

TEST_F(Vst3WrapperState, AStateAsTheWrapperWritesItComesBackWithItsBypass)
{
    const ReadBack before = readBack(*instance);
    ASSERT_FALSE(before.bypassed);
    setComponentState(*instance, saved);
    expectSame(readBack(*instance), whatWasSaved, "a saved state");
}

// Private data whose size does not fit in the block, or that is not what the wrapper writes:
// the plug-in's state in front of it still comes back, the bypass stays off.
TEST_F(Vst3WrapperState, PrivateDataThatDoesNotFitOrIsNotTheWrappersIsIgnored)
{
    const std::string bypassOn = privateDataFor(true);
    // A tree two hundred thousand levels deep, each level an element with no properties and
    // one child.
    std::string deep;
    for (int level = 0; level < 200000; ++level)
        deep += std::string("a\0\0\1\1", 5);
    deep += std::string("a\0\0\0", 4);
    // A tree that claims two thousand million properties.
    const std::string manyProperties = std::string(privateDataMarker) + std::string("\0\4\xff\xff\xff\x7f", 6);
    const struct {
        const char* what;
        std::string privateData;
        uint64_t announcedSize;
    } cases[] = {
        {"a size far beyond the block", bypassOn, 0x7fffffffffffffffull},
        {"the largest size", bypassOn, ~0ull},
        {"a size one beyond the block", bypassOn, savedPluginState.getSize() + bypassOn.size() + 1},
        {"a size one byte short", bypassOn, bypassOn.size() - 1},
        {"a tree two hundred thousand levels deep", deep, deep.size()},
        {"a tree that claims two thousand million properties", manyProperties, manyProperties.size()},
    };
    ReadBack expected = whatWasSaved;
    expected.bypassed = false;
    for (const auto& c : cases) {
        auto fresh = hostedZembrik(format);
        ASSERT_NE(fresh, nullptr);
        watchdog.start(std::string("restoring a state with ") + c.what);
        setComponentState(*fresh, withPrivateData(savedPluginState, c.privateData, c.announcedSize));
        expectSame(readBack(*fresh), expected, c.what);
    }
}

TEST_F(Vst3WrapperState, AStateOfAMarkerAndASizeAloneChangesNothing)
{
    // Four bytes, a size of 2^31 - 1 and the marker: 27 bytes.
    juce::MemoryOutputStream out;
    out << "XXXX";
    out.writeInt64(0x7fffffff);
    out << privateDataMarker;
    ASSERT_EQ(out.getDataSize(), 27u);
    const ReadBack before = readBack(*instance);
    watchdog.start("restoring the 27-byte state");
    setComponentState(*instance, out.getMemoryBlock());
    expectSame(readBack(*instance), before, "the 27-byte state");
}

// The instance's VST3 component, to hand it a stream of the test's own.
Steinberg::Vst::IComponent* componentOf(juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor {
        void visitVST3Client(const VST3Client& client) override
        {
            component = static_cast<Steinberg::Vst::IComponent*>(client.getIComponentPtr());
        }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions(visitor);
    return visitor.component;
}

// A host's stream over a state that hands it over in pieces and reports counts of its own; a
// sizeable one tells its size, as the streams of most hosts do.
class HostStream : public Steinberg::MemoryStream, public Steinberg::ISizeableStream {
public:
    using Report = std::function<Steinberg::int32(int call, Steinberg::int32 asked, Steinberg::int32 given)>;

    HostStream(const juce::MemoryBlock& bytes, bool isSizeable, Steinberg::int32 largestPiece, Report reportCount)
        : sizeable(isSizeable), piece(largestPiece), report(std::move(reportCount))
    {
        Steinberg::int32 written = 0;
        write(const_cast<void*>(bytes.getData()), static_cast<Steinberg::int32>(bytes.getSize()), &written);
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID wanted, void** object) override
    {
        if (sizeable && Steinberg::FUnknownPrivate::iidEqual(wanted, Steinberg::ISizeableStream::iid)) {
            addRef();
            *object = static_cast<Steinberg::ISizeableStream*>(this);
            return Steinberg::kResultOk;
        }
        return MemoryStream::queryInterface(wanted, object);
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return MemoryStream::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return MemoryStream::release(); }

    Steinberg::tresult PLUGIN_API getStreamSize(Steinberg::int64& bytes) override
    {
        bytes = getSize();
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API setStreamSize(Steinberg::int64) override { return Steinberg::kNotImplemented; }

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 asked, Steinberg::int32* bytesRead) override
    {
        Steinberg::int32 given = 0;
        const auto result = MemoryStream::read(buffer, std::min(asked, piece), &given);
        if (bytesRead != nullptr)
            *bytesRead = report(calls++, asked, given);
        return result;
    }

private:
    const bool sizeable;
    const Steinberg::int32 piece;
    const Report report;
    int calls = 0;
};

TEST_F(Vst3WrapperState, AStreamInPiecesOrWithCountsOfItsOwnIsReadAsItHoldsOrNotAtAll)
{
    using Steinberg::int32;
    constexpr int32 unsplit = std::numeric_limits<int32>::max();
    const auto honest = [](int, int32, int32 given) { return given; };
    const struct {
        const char* what;
        bool sizeable;
        int32 piece;
        HostStream::Report report;
        bool restores;
    } cases[] = {
        {"a stream that hands the state over seven bytes at a time", true, 7, honest, true},
        {"a stream that reports a count above what was asked for", true, unsplit,
         [](int call, int32, int32 given) { return call == 0 ? given + 1000 : given; }, true},
        {"a stream without a size that reports a count far above what was asked for", false, unsplit,
         [](int call, int32, int32 given) { return call == 0 ? given + (1 << 30) : given; }, true},
        {"a stream that reports a negative count", true, unsplit, [](int, int32, int32) { return int32{-1}; }, false},
    };
    for (const auto& c : cases) {
        auto fresh = hostedZembrik(format);
        ASSERT_NE(fresh, nullptr);
        const ReadBack before = readBack(*fresh);
        auto* component = componentOf(*fresh);
        ASSERT_NE(component, nullptr);
        Steinberg::IPtr<HostStream> stream = Steinberg::owned(new HostStream(saved, c.sizeable, c.piece, c.report));
        watchdog.start(std::string("restoring a state from ") + c.what);
        component->setState(stream);
        expectSame(readBack(*fresh), c.restores ? whatWasSaved : before, c.what);
    }
}

} // namespace
