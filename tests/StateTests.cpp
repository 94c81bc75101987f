/*
 * Exercises saving and restoring the processor's parameters as a binary block, from the exact
 * bytes written to damaged and hostile-looking text. Blocks come either from the processor's own
 * save or from helpers that assemble header, length, text and end byte by hand, so a case can hold
 * text of its choosing. The fixture first moves the parameters off their defaults, which makes a
 * value that was kept, reset or restored distinguishable. Results are read from the live
 * parameters and, where the tree behind them matters, from the XML of a following save.
 */
#include "engine/StateBlock.h"
#include "engine/TalvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// The space at the end stands where a line break might be expected; the layout test requires the
// root element to follow it directly.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

void setReal (TalvoAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.paramState.getParameter (id);
    // The host-facing setter takes a value from 0 to 1, so the real value is converted through the
    // parameter's own range first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float realValue (TalvoAudioProcessor& processor, const char* id)
{
    return processor.paramState.getRawParameterValue (id)->load();
}

// The id must be one that paramSpecs() holds, because the search result is dereferenced directly.
const ParamSpec& specOf (const char* id)
{
    const auto& specs = paramSpecs();
    return *std::find_if (specs.begin(), specs.end(), [id] (const auto& spec) { return juce::String (spec.id) == id; });
}

juce::MemoryBlock save (TalvoAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void load (TalvoAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

void appendLittleEndian (juce::MemoryBlock& block, juce::uint32 value)
{
    // The lowest byte goes first whatever the machine's own byte order: 0x21324356 is stored as 56
    // 43 32 21.
    const juce::uint8 bytes[] { (juce::uint8) value, (juce::uint8) (value >> 8), (juce::uint8) (value >> 16), (juce::uint8) (value >> 24) };
    block.append (bytes, 4);
}

// The framework's layout written out by hand: magic, text length, text, a zero byte.
juce::MemoryBlock blockWithText (const std::string& text)
{
    juce::MemoryBlock block;
    appendLittleEndian (block, 0x21324356);
    // The stored length counts the text alone, without header or end byte, so 24 bytes of text
    // make a block of 33.
    appendLittleEndian (block, (juce::uint32) text.size());
    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}

juce::MemoryBlock blockWithElements (const std::string& children, const std::string& root = "PARAMS")
{
    // The children are inserted as they are, with no escaping or checking, which is what lets the
    // tests build malformed documents.
    return blockWithText (declaration + "<" + root + ">" + children + "</" + root + ">");
}

std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// PARAMS holding waveA and a chain of elements, nested depth levels in all.
juce::MemoryBlock nestedBlock (int depth)
{
    // PARAMS is itself the first level, hence depth - 1 inner elements: a depth of 3 gives two
    // nested a elements inside the root.
    return blockWithElements ("<PARAM id=\"waveA\" value=\"0.9\"/>" + repeated ("<a>", depth - 1) + repeated ("</a>", depth - 1));
}

std::unique_ptr<juce::XmlElement> savedXml (TalvoAudioProcessor& processor)
{
    const auto block = save (processor);
    // The framework returns null for a block it cannot read, so callers assert the result before
    // using it.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

juce::XmlElement* savedElement (juce::XmlElement& xml, const char* id)
{
    // The returned element belongs to the document passed in and is valid only while that document
    // lives.
    return xml.getChildByAttribute ("id", id);
}

// Every parameter away from its default.
float unusualValue (const ParamSpec& spec)
{
    // A point 37 percent into the range, for example 11.1 for a range of 0 to 30. The restore test
    // asserts that it differs from each default.
    return spec.minimum + 0.37f * (spec.maximum - spec.minimum);
}

struct StateFixture : public ::testing::Test
{
    StateFixture()
    {
        for (const auto& spec : paramSpecs())
            setReal (processor, spec.id, unusualValue (spec));
    }

    std::vector<float> values() { return valuesOf (processor); }

    // Values come in the order of paramSpecs(), so an index into the result also finds the
    // matching spec. Being static, it can read processors other than the fixture's own.
    static std::vector<float> valuesOf (TalvoAudioProcessor& p)
    {
        std::vector<float> result;
        for (const auto& spec : paramSpecs())
            result.push_back (realValue (p, spec.id));
        return result;
    }

    TalvoAudioProcessor processor;
};
} // namespace

TEST (StateLayout, IsTheFrameworksBinaryXmlOnOneLine)
{
    TalvoAudioProcessor processor;
    const auto block = save (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto size = block.getSize();

    // Header and end byte take 9 bytes. Without this assertion the unsigned size - 9 could wrap
    // round and the byte reads could leave the block.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (size - 9));
    EXPECT_EQ (bytes[size - 1], 0);

    // The length is passed explicitly so that a zero byte inside the text is kept and can be found
    // below, instead of ending the string early.
    const std::string text (reinterpret_cast<const char*> (bytes + 8), size - 9);
    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    // rfind with position 0 tries the start of the text only, making this a prefix test.
    EXPECT_EQ (text.rfind (declaration + "<PARAMS>", 0), 0u) << text;

    const auto xml = juce::parseXML (juce::String (text));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getNumAttributes(), 0);

    juce::StringArray ids;
    for (const auto& spec : paramSpecs())
        ids.add (spec.id);
    // Saved elements are expected in case-sensitive id order, not in the order of paramSpecs().
    ids.sort (false);

    ASSERT_EQ (xml->getNumChildElements(), 31);
    for (int i = 0; i < 31; ++i)
    {
        const auto* child = xml->getChildElement (i);
        EXPECT_EQ (child->getTagName(), "PARAM") << i;
        EXPECT_EQ (child->getNumAttributes(), 2) << i;
        EXPECT_EQ (child->getStringAttribute ("id"), ids[i]) << i;
        const auto& spec = specOf (ids[i].toRawUTF8());
        // The value has passed through decimal text, so a few units in the last place are allowed.
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), spec.defaultValue) << spec.id;
    }
}

TEST_F (StateFixture, RestoresEveryValueInANewProcessor)
{
    const auto block = save (processor);

    TalvoAudioProcessor restored;
    // Shows beforehand that the new processor holds other values, so that equality afterwards can
    // only come from the load.
    for (const auto& spec : paramSpecs())
        ASSERT_NE (realValue (restored, spec.id), realValue (processor, spec.id)) << spec.id;

    load (restored, block);
    for (const auto& spec : paramSpecs())
        EXPECT_FLOAT_EQ (realValue (restored, spec.id), realValue (processor, spec.id)) << spec.id;
}

TEST_F (StateFixture, SubIsZeroWhenTheBlockLeavesItOut)
{
    struct Row { const char* name; float subBefore; std::string children; float expectedSub; const char* survivor; };
    // An element is matched by its exact id and not by its tag: OTHER with id sub sets the
    // parameter, while Sub does not and must live on as an unknown element in the next save.
    const Row rows[] {
        { "missing, was 0.8", 0.8f, "<PARAM id=\"waveA\" value=\"0.9\"/>", 0.0f, nullptr },
        { "missing, was 0", 0.0f, "<PARAM id=\"waveA\" value=\"0.9\"/>", 0.0f, nullptr },
        { "given", 0.8f, "<PARAM id=\"waveA\" value=\"0.9\"/><PARAM id=\"sub\" value=\"0.5\"/>", 0.5f, nullptr },
        { "given by an element of another type", 0.8f, "<PARAM id=\"waveA\" value=\"0.9\"/><OTHER id=\"sub\" value=\"0.25\"/>", 0.25f, nullptr },
        { "named in other letter case", 0.8f, "<PARAM id=\"waveA\" value=\"0.9\"/><PARAM id=\"Sub\" value=\"0.5\"/>", 0.0f, "Sub" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        setReal (processor, "sub", row.subBefore);
        auto before = values();

        load (processor, blockWithElements (row.children));

        EXPECT_EQ (realValue (processor, "sub"), row.expectedSub);
        EXPECT_FLOAT_EQ (realValue (processor, "waveA"), 0.9f);
        auto after = values();
        for (size_t i = 0; i < after.size(); ++i)
        {
            const juce::String id (paramSpecs()[i].id);
            // Apart from sub, a parameter missing from the block keeps the value it had before the
            // load.
            if (id != "sub" && id != "waveA")
            {
                EXPECT_EQ (after[i], before[i]) << id;
            }
        }

        const auto xml = savedXml (processor);
        ASSERT_NE (xml, nullptr);
        int subElements = 0;
        for (auto* child : xml->getChildIterator())
            subElements += child->getStringAttribute ("id") == "sub" ? 1 : 0;
        // The load has to reuse an element that already carries the id; a second one would leave
        // the saved value of sub ambiguous.
        ASSERT_EQ (subElements, 1);
        EXPECT_EQ ((float) savedElement (*xml, "sub")->getDoubleAttribute ("value"), row.expectedSub);
        if (row.survivor != nullptr)
        {
            EXPECT_NE (savedElement (*xml, row.survivor), nullptr);
        }
    }
}

TEST_F (StateFixture, IgnoresTheVst3ClientsDataBehindTheBlock)
{
    const auto block = save (processor);

    struct Row { const char* name; std::string trailer; };
    // The explicit lengths keep the zero bytes, at which a string made from the bare literal would
    // end: 15 letters, three zeros and four more bytes make 22.
    const Row rows[] {
        { "private data", std::string ("JUCEPrivateData\0\0\0\x10\x01\x02\x03", 22) },
        { "markup", "<PARAM id=\"waveA\" value=\"0\"/></PARAMS>" },
        { "broken text", std::string ("\xc3<<<&bogus;", 11) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto withTrailer = block;
        // The length stored in the header stays as it was, so a reader has to stop there although
        // the size handed to load covers the trailer too.
        withTrailer.append (row.trailer.data(), row.trailer.size());

        TalvoAudioProcessor restored;
        load (restored, withTrailer);
        for (const auto& spec : paramSpecs())
            EXPECT_FLOAT_EQ (realValue (restored, spec.id), realValue (processor, spec.id)) << spec.id;
    }
}

TEST_F (StateFixture, ValuesAreDefaultedAndClamped)
{
    struct Row { std::string element; const char* id; float expected; };
    // A missing value means the default, not the present setting: detB stands at 11.1 before the
    // first row and must become 7. Values outside the range stop at its nearer end.
    const Row rows[] {
        { "<PARAM id=\"detB\"/>", "detB", 7.0f },
        { "<PARAM id=\"detB\" value=\"500\"/>", "detB", 30.0f },
        { "<PARAM id=\"detB\" value=\"-4\"/>", "detB", 0.0f },
        { "<PARAM id=\"surface\" value=\"1e9\"/>", "surface", 2000.0f },
        { "<PARAM id=\"depth\" value=\"1\"/>", "depth", 60.0f },
        { "<PARAM id=\"r\" value=\"2.5\"/>", "r", 2.5f },
    };

    for (const auto& row : rows)
    {
        load (processor, blockWithElements (row.element));
        EXPECT_FLOAT_EQ (realValue (processor, row.id), row.expected) << row.element;
    }
}

TEST_F (StateFixture, UnknownElementsSurviveTheNextSave)
{
    load (processor, blockWithElements ("<PARAM id=\"future\" value=\"3\"/><NOTE text=\"kept\"/><PARAM id=\"waveA\" value=\"0.9\"/>"));

    // The elements go through two loads and two saves, so they must survive in a restored
    // processor as well as in the one that first read them.
    const auto again = save (processor);
    TalvoAudioProcessor restored;
    load (restored, again);
    const auto xml = savedXml (restored);
    ASSERT_NE (xml, nullptr);

    ASSERT_NE (savedElement (*xml, "future"), nullptr);
    EXPECT_EQ (savedElement (*xml, "future")->getStringAttribute ("value"), "3");
    ASSERT_NE (xml->getChildByName ("NOTE"), nullptr);
    EXPECT_EQ (xml->getChildByName ("NOTE")->getStringAttribute ("text"), "kept");
    EXPECT_FLOAT_EQ (realValue (restored, "waveA"), 0.9f);
}

TEST_F (StateFixture, ALowerCaseRootIsAcceptedAndKept)
{
    load (processor, blockWithElements ("<PARAM id=\"waveA\" value=\"0.9\"/>", "params"));
    EXPECT_FLOAT_EQ (realValue (processor, "waveA"), 0.9f);
    // The tree takes over the root's spelling, and the next save writes it again, so such a block
    // has to load a second time too.
    EXPECT_EQ (processor.paramState.state.getType().toString(), "params");

    const auto xml = savedXml (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "params");

    TalvoAudioProcessor restored;
    load (restored, save (processor));
    EXPECT_EQ (StateFixture::valuesOf (restored), values());
}

TEST_F (StateFixture, UnreadableBlocksChangeNothing)
{
    const auto valid = save (processor);

    // The block is taken by value, so each row alters its own copy and valid stays intact. The
    // offset plus the number of bytes must lie within the block.
    auto withBytes = [] (juce::MemoryBlock block, size_t offset, std::initializer_list<juce::uint8> bytes)
    {
        for (auto byte : bytes)
            static_cast<juce::uint8*> (block.getData())[offset++] = byte;
        return block;
    };

    std::vector<std::pair<std::string, juce::MemoryBlock>> rows;
    // Up to 8 bytes there is at most a header and no room for the end byte.
    for (size_t size = 0; size <= 8; ++size)
        rows.emplace_back (std::to_string (size) + " bytes", juce::MemoryBlock (valid.getData(), size));
    rows.emplace_back ("wrong magic", withBytes (valid, 0, { 0x57 }));
    // Only the second byte is wrong: the letter O is 0x4f where the header has 0x43.
    rows.emplace_back ("the magic spelt as text", withBytes (valid, 0, { 'V', 'O', '2', '!' }));
    rows.emplace_back ("zero length", withBytes (valid, 4, { 0, 0, 0, 0 }));
    // Four 0xff bytes read as a signed number give -1, and as an unsigned one a length far beyond
    // the block.
    rows.emplace_back ("negative length", withBytes (valid, 4, { 0xff, 0xff, 0xff, 0xff }));
    rows.emplace_back ("text cut short", juce::MemoryBlock (valid.getData(), valid.getSize() / 2));
    // The declaration and opening root take 47 characters, so a length of 60 ends inside the first
    // child's tag.
    rows.emplace_back ("length cutting the text", withBytes (valid, 4, { 60, 0, 0, 0 }));
    rows.emplace_back ("not XML", blockWithText ("these are not the values"));
    rows.emplace_back ("another root", blockWithElements ("<PARAM id=\"waveA\" value=\"0.9\"/>", "STATE"));
    // Together with the deepest block accepted in WellFormedVariantsStillLoad, this pins the limit
    // from both sides.
    rows.emplace_back ("one level too deep", nestedBlock (maxStateNestingDepth + 1));
    rows.emplace_back ("30000 levels deep", nestedBlock (30000));
    rows.emplace_back ("nesting hidden in an entity",
                       blockWithText ("<!DOCTYPE PARAMS [ <!ENTITY e \"<a><a><a></a></a></a>\"> ]><PARAMS>&e;</PARAMS>"));
    // The framework's decoder reads a lone continuation byte 0xbc as '<', and runs past a cut-off character.
    rows.emplace_back ("nesting hidden in stray bytes", blockWithElements (repeated ("\xbc" "a>", 30000)));
    // The framework's parser steps back before an instruction followed by text, and never ends.
    rows.emplace_back ("an instruction followed by text", blockWithElements ("<PARAM id=\"waveA\" value=\"0.9\"/><?app x?>text"));
    rows.emplace_back ("an attribute given twice", blockWithElements ("<PARAM id=\"waveA\" value=\"0.9\" value=\"0.1\"/>"));
    // 0xc3 opens a two-byte UTF-8 character, but the text ends before its second byte.
    rows.emplace_back ("a character cut off at the end", blockWithText (declaration + "<PARAMS><PARAM id=\"waveA\" value=\"0.9\"/>\xc3"));

    for (const auto& [name, block] : rows)
    {
        SCOPED_TRACE (name);
        TalvoAudioProcessor untouched;
        for (const auto& spec : paramSpecs())
            setReal (untouched, spec.id, unusualValue (spec));
        // The saved bytes are compared as well as the values, because a refused block might alter
        // the root or leave foreign elements in the tree without moving a parameter.
        const auto savedBefore = save (untouched);
        const auto valuesBefore = valuesOf (untouched);

        load (untouched, block);

        EXPECT_EQ (valuesOf (untouched), valuesBefore);
        EXPECT_TRUE (save (untouched) == savedBefore);
    }
}

TEST_F (StateFixture, WellFormedVariantsStillLoad)
{
    const std::string waveA = "<PARAM id=\"waveA\" value=\"0.9\"/>";
    struct Row { const char* name; juce::MemoryBlock block; };
    // Markup inside comments and CDATA must not count towards the nesting. The row with character
    // references also reads as waveA and 0.9, since &#65; is A and &#x30; is 0. The garbage in the
    // last row lies within the stored length, unlike the trailers tested earlier.
    const Row rows[] {
        { "several lines", blockWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS>\r\n  " + waveA + "\r\n</PARAMS>\r\n") },
        { "comments and instructions", blockWithText ("<!-- saved --><?app x?><PARAMS><!-- <a><a> -->" + waveA + "<!-- --></PARAMS>") },
        { "text and CDATA", blockWithElements ("some text &amp; &lt;more&gt;<![CDATA[<a><a><a>]]>" + waveA) },
        { "character references and single quotes", blockWithElements ("<PARAM id='wave&#65;' value='&#x30;.9'/>") },
        { "spaces inside tags", blockWithElements ("<PARAM\n id = \"waveA\"\tvalue=\"0.9\" />") },
        { "a value holding '>'", blockWithElements ("<PARAM id=\"note\" value=\"a > b\"/>" + waveA) },
        { "nested as deep as allowed", nestedBlock (maxStateNestingDepth) },
        { "data after the root", blockWithText (declaration + "<PARAMS>" + waveA + "</PARAMS><<garbage") },
    };

    for (const auto& row : rows)
    {
        // Each row starts from 0.1, so a block that is refused cannot pass on the value left by
        // the row before.
        setReal (processor, "waveA", 0.1f);
        load (processor, row.block);
        EXPECT_FLOAT_EQ (realValue (processor, "waveA"), 0.9f) << row.name;
    }
}

TEST_F (StateFixture, APartialBlockLeavesTheOtherValuesInTheNextSave)
{
    // The first save has already written every value into the store's tree.
    const auto valuesBefore = values();
    save (processor);

    load (processor, blockWithElements ("<PARAM id=\"waveA\" value=\"0.9\"/>"));
    const auto partialThenSaved = save (processor);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (partialThenSaved.getData(), (int) partialThenSaved.getSize());
    ASSERT_NE (xml, nullptr);
    for (const auto& spec : paramSpecs())
    {
        const auto* element = savedElement (*xml, spec.id);
        ASSERT_NE (element, nullptr) << spec.id;
        EXPECT_TRUE (element->hasAttribute ("value")) << spec.id;
    }

    TalvoAudioProcessor restored;
    load (restored, partialThenSaved);
    for (size_t i = 0; i < paramSpecs().size(); ++i)
    {
        const juce::String id (paramSpecs()[i].id);
        // Three outcomes meet here: waveA comes from the block, sub falls to 0 because the block
        // omits it, and the others keep what they had before the partial load.
        const float expected = id == "waveA" ? 0.9f : id == "sub" ? 0.0f : valuesBefore[i];
        EXPECT_FLOAT_EQ (realValue (restored, paramSpecs()[i].id), expected) << id;
    }
}

TEST_F (StateFixture, ANonFiniteValueCountsAsNoValue)
{
    for (auto* text : { "nan", "NaN", "-nan", "inf", "-inf", "Infinity" })
    {
        load (processor, blockWithElements (std::string ("<PARAM id=\"out\" value=\"") + text + "\"/>"
                                            + "<PARAM id=\"reverb\" value=\"" + text + "\"/>"
                                            + "<PARAM id=\"ensemble\" value=\"" + text + "\"/>"
                                            + "<PARAM id=\"detB\" value=\"" + text + "\"/>"));
        // Infinity counts as missing too, so it gives the default and not the end of the range, as
        // a large finite number would.
        for (auto* id : { "out", "reverb", "ensemble", "detB" })
            EXPECT_EQ (realValue (processor, id), specOf (id).defaultValue) << text << ", " << id;
    }

    // The voices, the gains and the compressor keep finite state.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    // Both flags gather over all 40 blocks, about 0.43 s. A non-finite value can lodge in a
    // filter's or compressor's state and show only later, and the second flag keeps silence from
    // passing as finite.
    bool finite = true;
    bool sounding = false;
    for (int block = 0; block < 40; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.8f), 0);
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                finite = finite && std::isfinite (buffer.getSample (c, i));
        sounding = sounding || buffer.getMagnitude (0, 512) > 0.0f;
    }
    EXPECT_TRUE (finite);
    EXPECT_TRUE (sounding);
}
