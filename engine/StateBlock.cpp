#include "StateBlock.h"

#include "Parameters.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356;

const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
const juce::Identifier paramType ("PARAM");

// The bytes the framework's reader hands its parser: bounded by the block and by the length
// field (the VST3 client keeps data of its own behind it), and ending at the first zero byte.
std::optional<std::string_view> findStateText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return std::nullopt;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return std::nullopt;

    const std::string_view bytes (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, length));
    return bytes.substr (0, bytes.find ('\0'));
}

// The framework's decoder turns stray or overlong bytes into markup characters, and reads past
// the end of a cut-off sequence, so only well-formed, shortest-form UTF-8 is passed on.
bool isStrictUtf8 (std::string_view text)
{
    struct SequenceForm { unsigned char firstLead, lastLead; int continuations; juce::uint32 smallest; };
    static constexpr SequenceForm forms[] {
        { 0xc2, 0xdf, 1, 0x80 },
        { 0xe0, 0xef, 2, 0x800 },
        { 0xf0, 0xf4, 3, 0x10000 },
    };

    for (size_t i = 0; i < text.size();)
    {
        const auto lead = (unsigned char) text[i++];
        if (lead < 0x80)
            continue;

        const auto* form = std::find_if (std::begin (forms), std::end (forms),
                                         [lead] (const auto& f) { return lead >= f.firstLead && lead <= f.lastLead; });
        if (form == std::end (forms) || text.size() - i < (size_t) form->continuations)
            return false;

        auto codePoint = (juce::uint32) (lead & (0x7f >> (form->continuations + 1)));
        for (int c = 0; c < form->continuations; ++c)
        {
            const auto byte = (unsigned char) text[i++];
            if ((byte & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (byte & 0x3f);
        }

        if (codePoint < form->smallest || codePoint > 0x10ffff)
            return false;
    }
    return true;
}

// Follows the markup the way the framework's parser will, but without recursion, counting the
// open elements. Refused besides nesting deeper than the format needs: what the parser would read
// differently (a DOCTYPE or an entity other than the predefined ones, whose expansions it parses
// as further markup; '<' inside a tag; a gap after '<') and a processing instruction inside an
// element, on which the parser loops for ever when text follows; an attribute given twice. What
// follows the root element is never parsed, so it is not read either.
class MarkupCheck
{
public:
    explicit MarkupCheck (std::string_view textToRead) : text (textToRead) {}

    bool passes()
    {
        if (! skipSpaceCommentsAndInstructions() || ! readStartTag())
            return false;

        while (depth > 0)
            if (! readContent())
                return false;

        return true;
    }

private:
    bool readContent()
    {
        if (atEnd())
            return false;
        if (skip ("<!--"))
            return skipPast ("-->");
        if (skip ("<![CDATA["))
            return skipPast ("]]>");
        if (skip ("</"))
            return readEndTag();
        if (peek() == '<')
            return readStartTag();
        if (peek() == '&')
            return readReference();

        ++position;
        return true;
    }

    bool readStartTag()
    {
        if (! skip ("<") || readName().empty())
            return false;

        attributeNames.clear();

        for (;;)
        {
            skipSpace();
            if (skip ("/>"))
                return true;
            if (skip (">"))
                return ++depth <= maxStateNestingDepth;
            if (! readAttribute())
                return false;
        }
    }

    bool readEndTag()
    {
        --depth;
        if (readName().empty())
            return false;
        skipSpace();
        return skip (">");
    }

    // A repeated attribute would load its first value and save its last.
    bool readAttribute()
    {
        const auto name = readName();
        if (name.empty() || ! attributeNames.insert (name).second)
            return false;
        skipSpace();
        if (! skip ("="))
            return false;
        skipSpace();

        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return false;
        ++position;

        while (! atEnd() && peek() != quote)
        {
            if (peek() == '<')
                return false;
            if (peek() != '&')
                ++position;
            else if (! readReference())
                return false;
        }
        return skip (std::string_view (&quote, 1));
    }

    bool readReference()
    {
        ++position;
        for (auto name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (skip (name))
                return true;

        if (skip ("#x"))
            return skipRun (isHexDigit, 6) && skip (";");
        if (skip ("#"))
            return skipRun (isDecimalDigit, 7) && skip (";");
        return false;
    }

    std::string_view readName()
    {
        const auto start = position;
        skipRun (isNameChar, text.size());
        return text.substr (start, position - start);
    }

    bool skipRun (bool (*belongs) (char), size_t longest)
    {
        const auto start = position;
        while (! atEnd() && position - start < longest && belongs (peek()))
            ++position;
        return position > start;
    }

    static bool isDecimalDigit (char c) { return c >= '0' && c <= '9'; }
    static bool isHexDigit (char c) { return isDecimalDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    // The parser's own name characters, ASCII only.
    static bool isNameChar (char c)
    {
        return isDecimalDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
               || std::string_view ("_-:.").find (c) != std::string_view::npos;
    }

    bool skipSpaceCommentsAndInstructions()
    {
        for (;;)
        {
            skipSpace();
            if (skip ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (skip ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    void skipSpace()
    {
        while (! atEnd() && (peek() == ' ' || (peek() >= 9 && peek() <= 13)))
            ++position;
    }

    bool skip (std::string_view token)
    {
        if (text.substr (position, token.size()) != token)
            return false;
        position += token.size();
        return true;
    }

    bool skipPast (std::string_view token)
    {
        const auto found = text.find (token, position);
        if (found == std::string_view::npos)
            return false;
        position = found + token.size();
        return true;
    }

    bool atEnd() const { return position >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text[position]; }

    std::string_view text;
    size_t position = 0;
    int depth = 0;
    std::set<std::string_view> attributeNames;
};

void appendParam (juce::ValueTree& tree, const char* id, double value)
{
    juce::ValueTree child (paramType);
    child.setProperty (idProperty, id, nullptr);
    child.setProperty (valueProperty, value, nullptr);
    tree.appendChild (child, nullptr);
}

bool namesParameter (const juce::ValueTree& tree, const char* id)
{
    return tree.getChildWithProperty (idProperty, juce::String (id)).isValid();
}

// "nan" and "inf" parse as numbers and would pass the range clamp; they count as no value.
void dropNonFiniteValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& store)
{
    for (auto child : tree)
        if (store.getParameter (child.getProperty (idProperty).toString()) != nullptr
            && child.hasProperty (valueProperty)
            && ! std::isfinite ((double) child.getProperty (valueProperty)))
            child.removeProperty (valueProperty, nullptr);
}

// Older blocks never saved "sub": they load with it at 0, not at whatever it was before.
void addMissingSub (juce::ValueTree& tree)
{
    if (! namesParameter (tree, "sub"))
        appendParam (tree, "sub", 0.0);
}

// For each parameter the block leaves out, the store would add an element with only an "id": that
// sets the parameter to its default at once, and the next saved block lacks its value.
void addCurrentValuesOfUnnamed (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& store)
{
    for (const auto& spec : paramSpecs())
        if (! namesParameter (tree, spec.id))
            appendParam (tree, spec.id, (double) store.getRawParameterValue (spec.id)->load());
}
} // namespace

void writeStateBlock (juce::AudioProcessorValueTreeState& store, juce::MemoryBlock& destination)
{
    if (auto xml = store.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

void readStateBlock (juce::AudioProcessorValueTreeState& store, const void* data, int sizeInBytes)
{
    const auto text = findStateText (data, sizeInBytes);
    if (! text.has_value() || ! isStrictUtf8 (*text) || ! MarkupCheck (*text).passes())
        return;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (store.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    dropNonFiniteValues (tree, store);
    addMissingSub (tree);
    addCurrentValuesOfUnnamed (tree, store);
    store.replaceState (tree);
}
