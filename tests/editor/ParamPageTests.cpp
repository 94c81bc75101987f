#include "tests/MessagePump.h"
#include "RecordingContext.h"

#include "editor/EditorColours.h"
#include "editor/ParamRow.h"
#include "editor/ParamTabPage.h"
#include "editor/TalvoLookAndFeel.h"
#include "editor/Typefaces.h"

#include "engine/Parameters.h"

#include "MouseEvents.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
constexpr int pageWidth = 786;

// The smallest processor that can hold a parameter store.
class StoreHost : public juce::AudioProcessor
{
public:
    explicit StoreHost (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : store (*this, nullptr, "PARAMS", std::move (layout))
    {
    }

    const juce::String getName() const override { return "StoreHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState store;
};

// Every table row but the ones named, as plain linear parameters.
juce::AudioProcessorValueTreeState::ParameterLayout layoutWithout (const juce::StringArray& missing)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : paramSpecs())
        if (! missing.contains (spec.id))
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { spec.id, 1 }, spec.name,
                                                                     spec.minimum, spec.maximum, spec.defaultValue));
    return layout;
}

const ParamSpec& specFor (const juce::String& id)
{
    const auto& specs = paramSpecs();
    return *std::find_if (specs.begin(), specs.end(), [&] (const ParamSpec& s) { return id == s.id; });
}

// The heading's text or the row's label, as the page shows it.
juce::String entryText (const PageEntry& entry)
{
    return entry.isLabel ? entry.label->text : displayLabelFor (entry.row->name);
}

juce::Component& entryComponent (const PageEntry& entry)
{
    return entry.isLabel ? static_cast<juce::Component&> (*entry.label) : *entry.row;
}

struct Line
{
    const char* text;
    int top;
};

// Entries as text@top, for one failure message per page.
juce::String describe (const ParamTabPage& page)
{
    juce::StringArray lines;
    for (const auto& entry : page.entries)
        lines.add (entryText (entry) + "@" + juce::String (entryComponent (entry).getY()));
    return lines.joinIntoString (", ");
}

juce::String describe (const std::vector<Line>& lines)
{
    juce::StringArray out;
    for (const auto& line : lines)
        out.add (juce::String (line.text) + "@" + juce::String (line.top));
    return out.joinIntoString (", ");
}

void layOut (juce::Component& page, int width)
{
    page.setBounds (0, 0, width, 1);
}

// Renders like the editor does: the look-and-feel set on a parent.
juce::Image render (juce::Component& component)
{
    TalvoLookAndFeel lookAndFeel;
    juce::Component parent;
    parent.setLookAndFeel (&lookAndFeel);
    parent.setSize (component.getWidth(), component.getHeight());
    parent.addAndMakeVisible (component);
    component.setTopLeftPosition (0, 0);

    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (EditorColours::paper);
        component.paintEntireComponent (g, false);
    }

    parent.removeChildComponent (&component);
    parent.setLookAndFeel (nullptr);
    return image;
}

// Columns that hold a pixel the predicate accepts: {first, last}, or {-1, -1} when none does.
template <typename Predicate>
std::pair<int, int> inkedColumns (const juce::Image& image, Predicate accepts)
{
    std::pair<int, int> span { -1, -1 };
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (accepts (image.getPixelAt (x, y)))
            {
                if (span.first < 0)
                    span.first = x;
                span.second = x;
                break;
            }
    return span;
}

// The value text's blue-green, even where it blends into the paper at a glyph's edge.
bool isValueInk (juce::Colour c)
{
    return (int) c.getBlue() - (int) c.getRed() > 15;
}

// The label's near-black, told apart from the value text's colour.
bool isLabelInk (juce::Colour c)
{
    return c.getBrightness() < 0.75f && ! isValueInk (c);
}

// Records what a parameter's listeners hear, in order.
struct ParameterLog : juce::AudioProcessorParameter::Listener
{
    explicit ParameterLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterLog() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { events.add ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    juce::StringArray events;
};

} // namespace

TEST (ParamTabPage, EachTabStacksItsRowsAndHeadingsAtTheirTops)
{
    struct Row
    {
        int tab;
        std::vector<Line> lines;
        int height;
    };

    const Row rows[] {
        { 0,
          { { "WAVE A", 4 }, { "WIDTH", 37 }, { "LEVEL", 70 }, { "WAVE B", 103 }, { "WIDTH", 136 }, { "LEVEL", 169 },
            { "DETUNE", 202 }, { "MODULATION", 265 }, { "RING", 304 }, { "SONG", 337 }, { "PWM", 370 },
            { "NOISE", 403 } },
          440 },
        { 1,
          { { "IN SERIES, PER VOICE", 4 }, { "SURFACE", 43 }, { "LOWPASS", 76 }, { "GLINT", 109 },
            { "FILTER ENVELOPE", 172 }, { "SWEEP ATTACK", 211 }, { "SWEEP DECAY", 244 },
            { "AFTER THE FILTER", 307 }, { "HULL", 346 }, { "SUB", 379 } },
          416 },
        { 2,
          { { "VCA ENVELOPE", 4 }, { "ATTACK", 43 }, { "DECAY", 76 }, { "SUSTAIN", 109 }, { "RELEASE", 142 },
            { "EXPRESSION", 205 }, { "BLOOM", 244 }, { "TRACK", 277 }, { "TOUCH", 310 } },
          347 },
        { 3,
          { { "FLUTTER", 4 }, { "ENSEMBLE", 37 }, { "WIDE", 70 }, { "REVERB", 103 }, { "BIT", 136 },
            { "OUTPUT", 169 } },
          206 },
        { 4, {}, 8 },
    };

    StoreHost host (createParameterLayout());

    for (const auto& row : rows)
        for (int width : { pageWidth, 300, 120 })
        {
            const auto name = "tab " + juce::String (row.tab) + " at width " + juce::String (width);
            ParamTabPage page (host.store, row.tab);
            layOut (page, width);

            EXPECT_EQ (page.getHeight(), row.height) << name;
            EXPECT_EQ (page.getWidth(), width) << name;
            ASSERT_EQ (describe (page), describe (row.lines)) << name;
            EXPECT_EQ (page.getNumChildComponents(), (int) row.lines.size()) << name;

            for (const auto& entry : page.entries)
            {
                auto& component = entryComponent (entry);
                EXPECT_EQ (component.getParentComponent(), &page) << name << ", " << entryText (entry);
                EXPECT_TRUE (component.isVisible()) << name << ", " << entryText (entry);
                EXPECT_EQ (component.getBounds().withY (0), juce::Rectangle<int> (0, 0, width, entry.isLabel ? 26 : 33))
                    << name << ", " << entryText (entry);
                EXPECT_EQ (entry.isLabel ? (void*) entry.row : (void*) entry.label, nullptr) << name;
            }
        }
}

TEST (ParamTabPage, EveryParameterHasOneRowOnItsTabInTableOrder)
{
    StoreHost host (createParameterLayout());
    int rowCount = 0;

    for (int tab = 0; tab < 4; ++tab)
    {
        ParamTabPage page (host.store, tab);

        std::vector<juce::RangedAudioParameter*> expected;
        for (const auto& spec : paramSpecs())
            if (spec.tab == tab)
                expected.push_back (host.store.getParameter (spec.id));

        std::vector<juce::RangedAudioParameter*> shown;
        for (auto* row : page.rows)
            shown.push_back (row->parameter);

        EXPECT_EQ (shown, expected) << "tab " << tab;
        EXPECT_EQ (page.labels.size() + page.rows.size(), (int) page.entries.size()) << "tab " << tab;
        rowCount += page.rows.size();
    }

    EXPECT_EQ (rowCount, (int) paramSpecs().size());
    EXPECT_EQ (rowCount, 31);
}

TEST (ParamTabPage, IdsMissingFromTheStoreGetNoRow)
{
    struct Row
    {
        int tab;
        juce::StringArray missing;
        std::vector<Line> lines;
        int height;
    };

    const Row rows[] {
        // "ring" opens its section: the heading stays, the section's other rows follow it.
        { 0, { "widthA", "ring" },
          { { "WAVE A", 4 }, { "LEVEL", 37 }, { "WAVE B", 70 }, { "WIDTH", 103 }, { "LEVEL", 136 }, { "DETUNE", 169 },
            { "MODULATION", 232 }, { "SONG", 271 }, { "PWM", 304 }, { "NOISE", 337 } },
          374 },
        { 1, { "sub", "glint" },
          { { "IN SERIES, PER VOICE", 4 }, { "SURFACE", 43 }, { "LOWPASS", 76 }, { "FILTER ENVELOPE", 139 },
            { "SWEEP ATTACK", 178 }, { "SWEEP DECAY", 211 }, { "AFTER THE FILTER", 274 }, { "HULL", 313 } },
          350 },
        { 3, { "flutter", "ensemble", "wide", "reverb", "bit", "out" }, {}, 8 },
    };

    for (const auto& row : rows)
    {
        StoreHost host (layoutWithout (row.missing));
        ParamTabPage page (host.store, row.tab);
        layOut (page, pageWidth);

        EXPECT_EQ (describe (page), describe (row.lines)) << "tab " << row.tab;
        EXPECT_EQ (page.getHeight(), row.height) << "tab " << row.tab;

        for (auto* shown : page.rows)
        {
            ASSERT_NE (shown->parameter, nullptr) << shown->name;
            EXPECT_NE (shown->attachment, nullptr) << shown->name;
        }
    }
}

TEST (ParamRow, AnIdMissingFromTheStoreBindsNothingAndStillShowsItsLabel)
{
    StoreHost host (layoutWithout ({ "detB" }));
    auto* other = host.store.getParameter ("levA");
    const float otherBefore = other->getValue();

    ParamRow row (host.store, specFor ("detB"));
    row.setSize (pageWidth, 33);

    EXPECT_EQ (row.parameter, nullptr);
    EXPECT_EQ (row.attachment, nullptr);
    EXPECT_TRUE (row.valueText.isEmpty());

    row.slider.setValue (row.slider.getMaximum());
    EXPECT_TRUE (row.valueText.isEmpty());
    EXPECT_EQ (other->getValue(), otherBefore);

    row.slider.setVisible (false);
    const auto image = render (row);
    EXPECT_GE (inkedColumns (image, isLabelInk).first, 0) << "label drawn";
    EXPECT_EQ (inkedColumns (image, isValueInk).first, -1) << "no value text";
}

TEST (ParamRow, SlicesLabelSliderAndValueColumns)
{
    using R = juce::Rectangle<int>;
    struct Row
    {
        int width, height;
        R label, slider, value;
    };

    const Row rows[] {
        { 786, 33, { 0, 0, 140, 33 }, { 140, 4, 548, 25 }, { 708, 0, 78, 33 } },
        { 250, 33, { 0, 0, 140, 33 }, { 140, 4, 12, 25 }, { 172, 0, 78, 33 } },
        { 238, 33, { 0, 0, 140, 33 }, { 140, 4, 0, 25 }, { 160, 0, 78, 33 } },
        { 200, 33, { 0, 0, 140, 33 }, { 140, 4, 0, 25 }, { 140, 0, 60, 33 } },
        { 100, 33, { 0, 0, 100, 33 }, { 100, 4, 0, 25 }, { 100, 0, 0, 33 } },
        { 786, 7, { 0, 0, 140, 7 }, { 140, 4, 548, 0 }, { 708, 0, 78, 7 } },
        { 786, 8, { 0, 0, 140, 8 }, { 140, 4, 548, 0 }, { 708, 0, 78, 8 } },
    };

    StoreHost host (createParameterLayout());
    ParamRow row (host.store, specFor ("waveA"));

    for (const auto& r : rows)
    {
        row.setSize (r.width, r.height);
        const auto name = juce::String (r.width) + " x " + juce::String (r.height);
        EXPECT_EQ (row.labelArea, r.label) << name;
        EXPECT_EQ (row.slider.getBounds(), r.slider) << name;
        EXPECT_EQ (row.valueArea, r.value) << name;
    }
}

TEST (ParamRow, DisplayLabelShortensTheOscillatorPairs)
{
    struct Row
    {
        const char* name;
        const char* label;
    };

    const Row rows[] {
        { "Pulse Width A", "WIDTH" }, { "pulse width b", "WIDTH" }, { "Level A", "LEVEL" },
        { "Level B", "LEVEL" },       { "Detune A", "DETUNE" },     { "Detune B", "DETUNE" },
        { "Wave A", "WAVE A" },       { "Lowpass", "LOWPASS" },     { "Sweep attack", "SWEEP ATTACK" },
        { "Pulse Width", "PULSE WIDTH" }, { "Level C", "LEVEL C" }, { "", "" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (displayLabelFor (row.name), juce::String (row.label)) << row.name;
}

TEST (ParamRow, DraggingTheSliderMovesItsParameterInsideOneGesture)
{
    StoreHost host (createParameterLayout());
    ParamRow row (host.store, specFor ("levA"));
    row.setSize (pageWidth, 33);
    auto& slider = row.slider;

    // The track runs between the thumb's radius in from either end of the slider.
    const float trackStart = 12.0f;
    const float trackLength = (float) slider.getWidth() - 24.0f;
    const float y = (float) slider.getHeight() * 0.5f;

    ParameterLog log (*row.parameter);
    slider.mouseDown (mouseEventOn (slider, { trackStart + trackLength * 0.5f, y }, juce::ModifierKeys::leftButtonModifier, 1, false));
    slider.mouseDrag (mouseEventOn (slider, { trackStart + trackLength * 0.25f, y }, juce::ModifierKeys::leftButtonModifier, 1, true));
    ASSERT_EQ (log.events[0], "begin");
    EXPECT_NE (log.events.indexOf ("value"), -1) << "value follows the drag before release";
    slider.mouseUp (mouseEventOn (slider, { trackStart + trackLength * 0.25f, y }, juce::ModifierKeys::leftButtonModifier, 1, true));

    const auto sequence = log.events.joinIntoString (" ");
    EXPECT_EQ (log.events.indexOf ("end"), log.events.size() - 1) << sequence;
    EXPECT_EQ (std::count (log.events.begin(), log.events.end(), juce::String ("begin")), 1) << sequence;

    EXPECT_NEAR (row.parameter->convertFrom0to1 (row.parameter->getValue()), 0.25f, 0.01f);
    EXPECT_EQ (row.valueText, row.parameter->getCurrentValueAsText());
    EXPECT_EQ (row.valueText, "25%");
}

TEST (ParamRow, AHostChangeMovesTheSliderAndValueTextAtOnce)
{
    struct Row
    {
        const char* id;
        const char* initialText;
        float value;
        const char* text;
    };

    const Row rows[] {
        { "waveA", "saw 40%", 1.0f, "pulse 100%" },
        { "depth", "3.8 kHz", 999.6f, "1000 Hz" },
        { "fA", "50 ms", 2.0f, "2.00 s" },
        { "detB", "7 ct", 30.0f, "30 ct" },
        { "out", "75%", 0.0f, "0%" },
    };

    StoreHost host (createParameterLayout());

    for (const auto& r : rows)
    {
        ParamRow row (host.store, specFor (r.id));
        EXPECT_EQ (row.valueText, r.initialText) << r.id;

        auto* parameter = host.store.getParameter (r.id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (r.value));

        EXPECT_EQ (row.valueText, r.text) << r.id;
        EXPECT_NEAR (row.slider.getValue(), r.value, std::abs (r.value) * 1.0e-4 + 1.0e-5) << r.id;
        EXPECT_DOUBLE_EQ (row.slider.getMinimum(), specFor (r.id).minimum) << r.id;
        EXPECT_DOUBLE_EQ (row.slider.getMaximum(), specFor (r.id).maximum) << r.id;
    }
}

TEST (ParamRow, AChangeOnAnotherThreadReachesTheRowThroughTheMessageLoop)
{
    StoreHost host (createParameterLayout());
    ParamRow row (host.store, specFor ("levB"));

    std::thread automation ([&] { row.parameter->setValueNotifyingHost (0.25f); });
    automation.join();

    for (int wait = 0; wait < 100 && row.valueText != "25%"; ++wait)
        pumpMessages (10);

    EXPECT_EQ (row.valueText, "25%");
    EXPECT_NEAR (row.slider.getValue(), 0.25, 1.0e-6);
}

TEST (ParamRow, LabelAndWidestValueTextsStayClearOfTheSlider)
{
    StoreHost host (createParameterLayout());

    for (const auto& spec : paramSpecs())
    {
        ParamRow row (host.store, spec);
        row.setSize (pageWidth, 33);
        const auto slider = row.slider.getBounds();

        // Each format's longest text sits at one end of its range.
        for (float end : { spec.minimum, spec.maximum })
        {
            auto* parameter = host.store.getParameter (spec.id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (end));

            row.slider.setVisible (false);
            const auto image = render (row);
            row.slider.setVisible (true);

            const auto name = juce::String (spec.id) + " showing " + row.valueText;
            const auto label = inkedColumns (image, isLabelInk);
            const auto value = inkedColumns (image, isValueInk);

            EXPECT_GE (label.first, 0) << name;
            EXPECT_LT (label.second, slider.getX()) << name;
            EXPECT_GT (value.first, slider.getRight()) << name;
            EXPECT_LT (value.second, pageWidth) << name;
        }
    }
}

TEST (ParamRow, PaintsLabelAndValueInTheirFontsAndColours)
{
    StoreHost host (createParameterLayout());
    ParamRow row (host.store, specFor ("widthA"));
    row.setSize (pageWidth, 33);

    RecordedPaint paint (pageWidth, 33);
    row.paint (paint.g);

    std::vector<float> label, value;
    for (const auto& glyph : paint.context.glyphs)
        (glyph.colour == EditorColours::darkText ? label : value).push_back (glyph.x);

    ASSERT_EQ (label.size(), 5u) << "WIDTH";
    ASSERT_EQ (value.size(), 3u) << "50%";
    EXPECT_EQ (paint.context.glyphs.back().colour, EditorColours::valueText);
    EXPECT_FLOAT_EQ (label.front(), 0.0f);
    EXPECT_LT (label.back(), 140.0f);
    EXPECT_GT (value.front(), 708.0f);

    ASSERT_EQ (paint.context.fonts.size(), 2u);
    EXPECT_EQ (paint.context.fonts[0].getTypefacePtr(), getDmMonoLight());
    EXPECT_FLOAT_EQ (paint.context.fonts[0].getHeight(), 17.0f);
    EXPECT_EQ (paint.context.fonts[1].getTypefacePtr(), getDmMonoRegular());
    EXPECT_FLOAT_EQ (paint.context.fonts[1].getHeight(), 15.0f);
}

TEST (SectionLabel, CentresItsCaptionAboveTheBottomNinePixels)
{
    // Baseline shift from a heading in the page's 26-pixel slot, whose text area is 17 high. At 9
    // pixels or less the area is empty and nothing is drawn.
    struct Row
    {
        int height;
        bool drawn;
        float shift;
    };

    const Row rows[] { { 26, true, 0.0f }, { 40, true, 7.0f }, { 10, true, -8.0f }, { 9, false, 0.0f }, { 5, false, 0.0f } };

    struct Drawn
    {
        size_t glyphs;
        float baseline;
    };

    auto paintHeading = [] (int height)
    {
        SectionLabel heading ("After the filter", 0.1f);
        heading.setSize (300, height);
        RecordedPaint paint (300, height);
        heading.paint (paint.g);

        for (const auto& glyph : paint.context.glyphs)
            EXPECT_EQ (glyph.colour, EditorColours::darkText) << "height " << height;

        const auto& glyphs = paint.context.glyphs;
        return Drawn { glyphs.size(), glyphs.empty() ? 0.0f : glyphs.front().y };
    };

    const auto reference = paintHeading (26);
    ASSERT_EQ (reference.glyphs, 14u) << "AFTER THE FILTER without its spaces";

    for (const auto& row : rows)
    {
        const auto drawn = paintHeading (row.height);
        EXPECT_EQ (drawn.glyphs, row.drawn ? 14u : 0u) << "height " << row.height;
        if (row.drawn)
        {
            EXPECT_NEAR (drawn.baseline - reference.baseline, row.shift, 1.0e-3f) << "height " << row.height;
        }
    }
}
