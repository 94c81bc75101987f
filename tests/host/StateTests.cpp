/*
 * Checks that a saved state restores exactly and that a damaged one changes nothing. A saved host
 * state is unwrapped to the plug-in's own block, which is altered or cut, wrapped again and
 * restored as a host would do it. HostedStateTest holds two sets of values: the bad states are
 * made from otherBlock, while the instance holds the known ones, so a state taken in by mistake
 * shows up as a difference.
 */
#include "HostedTalvo.h"

namespace
{
constexpr juce::uint32 magic = 0x21324356;
constexpr size_t oneMiB = 1 << 20;

// The plug-in's own block at the front of its component state: magic, length N, N bytes of XML, a 0.
juce::MemoryBlock pluginBlockOf (const juce::MemoryBlock& componentState)
{
    // Magic and length take 4 bytes each; with fewer than 8 there is no length to read.
    if (componentState.getSize() < 8)
        return {};
    const auto xmlLength = juce::ByteOrder::littleEndianInt (componentState.begin() + 4);
    // The 9 are the 8 header bytes and the closing 0, so an XML length of 100 gives a block of 109
    // bytes. Whatever follows in the component state is left out, and the limit keeps the copy
    // inside it when the length is too large.
    return { componentState.getData(), juce::jmin ((size_t) xmlLength + 9, componentState.getSize()) };
}

juce::String pluginXmlOf (const juce::MemoryBlock& hostState)
{
    const auto block = pluginBlockOf (componentStateOf (hostState));
    // A block of 9 bytes or fewer holds no text. Otherwise the header is skipped and the closing 0
    // left off.
    return block.getSize() > 9 ? juce::String::fromUTF8 (block.begin() + 8, (int) block.getSize() - 9) : juce::String();
}

// A saved state brings every value back and saves to the same bytes again.
void expectRestores (juce::AudioProcessor& plugin, const juce::MemoryBlock& state, const std::vector<float>& values,
                     const juce::String& context)
{
    restoreHostState (plugin, state);
    expectTalvoValues (readTalvoValues (plugin), values, context);

    // This compares the entire host state byte for byte, while the messages print only the XML
    // part.
    const auto savedAgain = saveHostState (plugin);
    EXPECT_TRUE (savedAgain == state) << context << "\nsaved again: " << pluginXmlOf (savedAgain)
                                      << "\nfirst saved: " << pluginXmlOf (state);
}

juce::MemoryBlock bytes (std::initializer_list<juce::MemoryBlock> pieces)
{
    juce::MemoryBlock joined;
    for (const auto& piece : pieces)
        joined.append (piece.getData(), piece.getSize());
    return joined;
}

juce::MemoryBlock littleEndian (juce::uint32 value)
{
    const juce::uint32 stored = juce::ByteOrder::swapIfBigEndian (value);
    return { &stored, sizeof (stored) };
}

juce::MemoryBlock text (const char* utf8)
{
    return { utf8, std::strlen (utf8) };
}

// A block with a correct header around the given text.
juce::MemoryBlock blockAround (const char* xml)
{
    // The single zeroed byte at the end is the closing 0, which the length does not count.
    return bytes ({ littleEndian (magic), littleEndian ((juce::uint32) std::strlen (xml)), text (xml), juce::MemoryBlock (1, true) });
}

juce::MemoryBlock randomBytes (juce::Random& random, size_t size)
{
    juce::MemoryBlock block (size);
    random.fillBitsRandomly (block.getData(), size);
    return block;
}

struct BadState
{
    juce::String name;
    juce::MemoryBlock componentState;
};

// Broken forms of a valid block whose values differ from the current ones: taking any of them
// in would show.
std::vector<BadState> makeBadStates (const juce::MemoryBlock& valid)
{
    juce::Random random (404);
    // Text without header or closing 0, so the zero and negative length cases carry intact XML and
    // are wrong only in their length.
    const juce::MemoryBlock validXml (valid.begin() + 8, valid.getSize() - 9);
    auto wrongMagic = valid;
    // The magic is stored low byte first, so this turns its 0x56 into 0x57 and leaves the rest of
    // the block valid.
    wrongMagic[0] = 0x57;

    // 0x80000000 is negative when read as a signed 32-bit number, and 0x7fffffff is the largest
    // positive one. In the case with a header before random bytes the length is true, so only the
    // content is wrong.
    std::vector<BadState> states {
        { "empty", {} },
        { "eight bytes of a valid block", { valid.getData(), 8 } },
        { "wrong magic", wrongMagic },
        { "zero length", bytes ({ littleEndian (magic), littleEndian (0), validXml }) },
        { "negative length", bytes ({ littleEndian (magic), littleEndian (0x80000000u), validXml }) },
        { "length beyond the end",
          bytes ({ littleEndian (magic), littleEndian (0x7fffffffu), text ("<PARAMS><PARAM id=\"a\"") }) },
        { "another root", blockAround ("<OTHER><PARAM id=\"a\" value=\"0.5\"/></OTHER>") },
        { "not XML", blockAround ("PARAMS a=0.5") },
        { "header and 1 MiB of random bytes",
          bytes ({ littleEndian (magic), littleEndian ((juce::uint32) oneMiB), randomBytes (random, oneMiB) }) },
    };

    for (int k = 0; k < 4; ++k)
        states.push_back ({ "1 MiB of random bytes #" + juce::String (k), randomBytes (random, oneMiB) });

    return states;
}

struct HostedStateTest : public HostedTalvoTest
{
    // A valid block of other values, then the known values that the bad states must leave alone.
    void SetUp() override
    {
        HostedTalvoTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so the null pointer has to
        // be caught again here.
        if (plugin == nullptr)
            return;

        juce::Random random (505);
        writeTalvoValues (*plugin, randomTalvoValues (random));
        otherBlock = pluginBlockOf (componentStateOf (saveHostState (*plugin)));

        // Written after otherBlock was saved, because the instance must hold the known values when
        // a test begins.
        known = randomTalvoValues (random);
        writeTalvoValues (*plugin, known);
        knownState = saveHostState (*plugin);
    }

    void expectUnchanged (const juce::String& context)
    {
        expectTalvoValues (readTalvoValues (*plugin), known, context);
        // Compares the plug-in's XML only; other parts of the host state may differ without
        // failing.
        EXPECT_EQ (pluginXmlOf (saveHostState (*plugin)), pluginXmlOf (knownState)) << context;
    }

    juce::MemoryBlock otherBlock;
    std::vector<float> known;
    juce::MemoryBlock knownState;
};
} // namespace

TEST_F (HostedTalvoTest, RestoresEveryValueAndSavesTheSameBytesAgain)
{
    juce::Random random (303);

    for (int round = 0; round < 20; ++round)
    {
        const auto values = randomTalvoValues (random);
        writeTalvoValues (*plugin, values);
        const auto state = saveHostState (*plugin);
        const juce::String context ("round " + juce::String (round));

        // Into a new instance, as when a host reopens a project, and back into this one.
        auto second = createHostedTalvo (48000.0, 256);
        ASSERT_NE (second, nullptr);
        expectRestores (*second, state, values, context + ", new instance");

        // Moves the values away first, since otherwise a restore that did nothing would pass.
        writeTalvoValues (*plugin, randomTalvoValues (random));
        expectRestores (*plugin, state, values, context + ", same instance");
    }
}

TEST_F (HostedStateTest, RefusesEmptyMalformedAndRandomStates)
{
    // Here even the host's wrapper is absent, unlike the case named empty, which wraps zero bytes.
    restoreHostState (*plugin, {});
    expectUnchanged ("an empty host state");

    for (const auto& bad : makeBadStates (otherBlock))
    {
        restoreHostState (*plugin, hostStateAround (bad.componentState));
        expectUnchanged (bad.name);
    }
}

// The longest cut is two bytes short of the block and loses the closing 0 and the last character
// of the XML. A cut of one byte would leave the text whole, so it is not among them.
TEST_F (HostedStateTest, RefusesEveryTruncationOfAValidState)
{
    // Cut short of the XML's end, the text is no longer well-formed.
    for (size_t length = 0; length < otherBlock.getSize() - 1; ++length)
    {
        restoreHostState (*plugin, hostStateAround ({ otherBlock.getData(), length }));
        expectTalvoValues (readTalvoValues (*plugin), known, "cut to " + juce::String ((int) length) + " bytes");
        // Once a cut has been taken in, the values stay changed and all later lengths would fail
        // as well.
        if (HasFailure())
            return;
    }
    expectUnchanged ("after every cut");
}
