#include "RecordingContext.h"

#include "editor/EditorColours.h"
#include "editor/TalvoLookAndFeel.h"
#include "editor/TrackedText.h"
#include "editor/Typefaces.h"
#include "TalvoBinaryData.h"

#include <gtest/gtest.h>

namespace
{
constexpr float positionTolerance = 1.0e-3f;

// Where drawTrackedText puts each character, worked out from the measured widths.
std::vector<float> expectedStarts (const juce::Font& font, const juce::String& text, float firstX, float tracking)
{
    std::vector<float> starts;
    float x = firstX;
    for (auto c : text)
    {
        starts.push_back (x);
        x += measureTextWidth (font, juce::String::charToString (c)) + font.getHeight() * tracking;
    }
    return starts;
}

float trackedWidth (const juce::Font& font, const juce::String& text, float tracking)
{
    const auto starts = expectedStarts (font, text, 0.0f, tracking);
    return starts.back() + measureTextWidth (font, text.getLastCharacters (1));
}
} // namespace

TEST (Typefaces, EachGetterGivesItsEmbeddedFace)
{
    struct Row { juce::Typeface::Ptr (*getter)(); const char* family; const char* style; };
    const Row rows[] {
        { getDmMonoRegular, "DM Mono", "Regular" },
        { getDmMonoLight, "DM Mono", "Light" },
        { getBarlowLight, "Barlow", "Light" },
        { getBarlowThin, "Barlow", "Thin" },
    };

    for (const auto& row : rows)
    {
        auto typeface = row.getter();
        ASSERT_NE (typeface, nullptr) << row.family << " " << row.style;
        EXPECT_EQ (typeface->getName(), row.family);
        EXPECT_EQ (typeface->getStyle(), row.style);
        EXPECT_EQ (typeface.get(), row.getter().get()) << "parsed once, shared: " << row.style;
    }
}

TEST (Typefaces, DataThatIsNotAFontGivesNoTypefaceAndTheDefaultFont)
{
    const juce::String pointerFile ("version https://git-lfs.github.com/spec/v1\noid sha256:0\nsize 48852\n");
    const juce::MemoryBlock truncated (TalvoBinaryData::DMMonoRegular_ttf, 300);

    struct Row { const void* data; size_t size; const char* name; };
    const Row rows[] {
        { "\x01\x02\x03junk", 7, "seven bytes of junk" },
        { nullptr, 0, "nothing" },
        { "", 0, "an empty block" },
        { pointerFile.toRawUTF8(), pointerFile.getNumBytesAsUTF8(), "a stored pointer file" },
        { truncated.getData(), truncated.getSize(), "a font cut short" },
    };

    for (const auto& row : rows)
    {
        auto typeface = createTypefaceFromFontData (row.data, row.size);
        EXPECT_EQ (typeface, nullptr) << row.name;

        const auto font = makeFont (typeface, 17.0f);
        EXPECT_FLOAT_EQ (font.getHeight(), 17.0f) << row.name;

        RecordedPaint paint (200, 40);
        drawTrackedText (paint.g, "TALVO", { 0.0f, 0.0f, 200.0f, 40.0f }, font, juce::Colours::black,
                         juce::Justification::centredLeft, 0.1f);
        EXPECT_EQ (paint.context.glyphs.size(), 5u) << row.name;
    }

    EXPECT_NE (createTypefaceFromFontData (TalvoBinaryData::DMMonoRegular_ttf, (size_t) TalvoBinaryData::DMMonoRegular_ttfSize), nullptr);
}

TEST (TrackedText, MeasuresNothingAsZeroAndASpaceAsItsAdvance)
{
    for (auto typeface : { getDmMonoLight(), getBarlowLight() })
    {
        const auto font = makeFont (typeface, 20.0f);
        EXPECT_EQ (measureTextWidth (font, {}), 0.0f) << typeface->getName();
        EXPECT_GT (measureTextWidth (font, " "), 0.0f) << typeface->getName();
        EXPECT_NEAR (measureTextWidth (font, " "), font.getStringWidthFloat (" "), positionTolerance) << typeface->getName();
    }
}

TEST (TrackedText, StartsWhereTheHorizontalJustificationSays)
{
    const auto font = makeFont (getDmMonoLight(), 20.0f);
    const juce::String text ("TALVO");
    const float tracking = 0.15f;
    const juce::Rectangle<float> area (30.0f, 10.0f, 200.0f, 40.0f);
    const float total = trackedWidth (font, text, tracking);

    const float left = area.getX();
    const float centre = (area.getWidth() - total) * 0.5f + area.getX();
    const float right = area.getRight() - total;

    struct Row { int flags; float start; const char* name; };
    const Row rows[] {
        { juce::Justification::topLeft, left, "top left" },
        { juce::Justification::centredLeft, left, "centred left" },
        { juce::Justification::bottomLeft, left, "bottom left" },
        { juce::Justification::centred, centre, "centred" },
        { juce::Justification::horizontallyCentred, centre, "horizontally centred" },
        { juce::Justification::right | juce::Justification::horizontallyCentred, centre, "right and centred" },
        { juce::Justification::centredRight, right, "centred right" },
        { juce::Justification::topRight, right, "top right" },
    };

    for (const auto& row : rows)
    {
        RecordedPaint paint (300, 60);
        drawTrackedText (paint.g, text, area, font, juce::Colours::black, row.flags, tracking);

        const auto starts = expectedStarts (font, text, row.start, tracking);
        ASSERT_EQ (paint.context.glyphs.size(), starts.size()) << row.name;
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR (paint.context.glyphs[i].x, starts[i], positionTolerance) << row.name << ", character " << i;
    }
}

TEST (TrackedText, SpacingIsTrackingTimesFontHeight)
{
    struct Row { float height; float tracking; float spacing; };
    const Row rows[] { { 33.0f, 0.43f, 14.19f }, { 20.0f, 0.15f, 3.0f }, { 21.0f, 0.1f, 2.1f } };

    for (const auto& row : rows)
    {
        const auto font = makeFont (getBarlowLight(), row.height);
        RecordedPaint paint (400, 60);
        drawTrackedText (paint.g, "TA", { 0.0f, 0.0f, 400.0f, 60.0f }, font, juce::Colours::black,
                         juce::Justification::centredLeft, row.tracking);

        ASSERT_EQ (paint.context.glyphs.size(), 2u);
        const float step = paint.context.glyphs[1].x - paint.context.glyphs[0].x;
        EXPECT_NEAR (step - measureTextWidth (font, "T"), row.spacing, 1.0e-4f) << row.height << " / " << row.tracking;
    }
}

TEST (TrackedText, EmptyTextLeavesTheContextAloneAndOtherTextSetsColourAndFont)
{
    const auto font = makeFont (getDmMonoRegular(), 15.0f);
    const juce::Colour colour (0xff33697d);

    RecordedPaint paint (100, 30);
    drawTrackedText (paint.g, {}, { 0.0f, 0.0f, 100.0f, 30.0f }, font, colour, juce::Justification::centred, 0.1f);
    EXPECT_TRUE (paint.context.fills.empty());
    EXPECT_TRUE (paint.context.fonts.empty());

    drawTrackedText (paint.g, "  ", { 0.0f, 0.0f, 100.0f, 30.0f }, font, colour, juce::Justification::centred, 0.1f);
    EXPECT_TRUE (paint.context.glyphs.empty()) << "spaces take room but draw nothing";
    ASSERT_FALSE (paint.context.fills.empty());
    EXPECT_EQ (paint.context.fills.back(), colour);
    EXPECT_EQ (paint.g.getCurrentFont(), font);
}

TEST (TrackedText, RunsPastTheAreaInsteadOfClippingOrShortening)
{
    const auto font = makeFont (getDmMonoLight(), 20.0f);
    const juce::String text ("WIDE EXPRESSIVE");
    const juce::Rectangle<float> area (100.0f, 0.0f, 40.0f, 30.0f);

    RecordedPaint paint (300, 30);
    drawTrackedText (paint.g, text, area, font, juce::Colours::black, juce::Justification::centred, 0.15f);

    ASSERT_EQ (paint.context.glyphs.size(), (size_t) text.removeCharacters (" ").length());
    EXPECT_LT (paint.context.glyphs.front().x, area.getX());
    EXPECT_GT (paint.context.glyphs.back().x, area.getRight());
}

// No embedded typeface has a rightwards arrow; it must still show, as an arrow and not a box.
TEST (TrackedText, DrawsTheRightwardsArrowItself)
{
    const auto font = makeFont (getDmMonoRegular(), 17.0f);
    const auto text = juce::String::fromUTF8 ("ABOUT \xe2\x86\x92");
    const juce::Colour paper = EditorColours::paper;
    const juce::Rectangle<float> area (0.0f, 0.0f, 122.0f, 27.0f);

    RecordedPaint paint (122, 27, juce::Colours::black);
    drawTrackedText (paint.g, text, area, font, paper, juce::Justification::centred, 0.08f);

    for (const auto& glyph : paint.context.glyphs)
        EXPECT_NE (glyph.glyphNumber, 0x2192) << "the arrow went to the font";
    EXPECT_EQ (paint.context.glyphs.size(), 5u);

    const auto starts = expectedStarts (font, text, (area.getWidth() - trackedWidth (font, text, 0.08f)) * 0.5f, 0.08f);
    const float advance = measureTextWidth (font, text.getLastCharacters (1));
    const juce::Rectangle<float> arrowCell (starts.back(), 0.0f, advance, area.getHeight());

    ASSERT_EQ (paint.context.paths.size(), 1u);
    const auto arrow = paint.context.paths.front();
    EXPECT_EQ (arrow.colour, paper);
    EXPECT_TRUE (arrowCell.expanded (1.0f, 0.0f).contains (arrow.bounds)) << arrow.bounds.toString();
    EXPECT_GT (arrow.bounds.getWidth(), advance * 0.6f);

    // At the height of the capitals beside it.
    const auto& letterO = paint.context.glyphs[3];
    EXPECT_GT (arrow.bounds.getCentreY(), letterO.y - font.getAscent());
    EXPECT_LT (arrow.bounds.getCentreY(), letterO.y);

    int inked = 0;
    for (int x = (int) arrowCell.getX(); x < (int) arrowCell.getRight(); ++x)
        for (int y = 0; y < 27; ++y)
            inked += paint.image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT (inked, 8);
}

TEST (TalvoLookAndFeel, SetsItsNineColours)
{
    const TalvoLookAndFeel lookAndFeel;

    struct Row { int id; juce::uint32 argb; const char* name; };
    const Row rows[] {
        { juce::ResizableWindow::backgroundColourId, 0xfff2f0ec, "window background" },
        { juce::Slider::backgroundColourId, 0xffa8a4a0, "slider background" },
        { juce::Slider::trackColourId, 0xffa8a4a0, "slider track" },
        { juce::Slider::thumbColourId, 0xff41413c, "slider thumb" },
        { juce::TextButton::buttonColourId, 0x00000000, "button" },
        { juce::TextButton::buttonOnColourId, 0x00000000, "button on" },
        { juce::TextButton::textColourOffId, 0xff888880, "button text off" },
        { juce::TextButton::textColourOnId, 0xfff2f0ec, "button text on" },
        { juce::Label::textColourId, 0xff3a3a35, "label text" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (lookAndFeel.findColour (row.id).getARGB(), row.argb) << row.name;
}

TEST (TalvoLookAndFeel, DrawsButtonsFlat)
{
    struct Row { bool toggled; bool highlighted; juce::uint32 frame; bool filled; juce::uint32 caption; const char* name; };
    const Row rows[] {
        { true, false, 0xff41413c, true, 0xfff2f0ec, "toggled" },
        { true, true, 0xff41413c, true, 0xfff2f0ec, "toggled, highlighted" },
        { false, false, 0xffa8a4a0, false, 0xff888880, "at rest" },
        { false, true, 0xff3a3a35, false, 0xff3a3a35, "highlighted" },
    };

    TalvoLookAndFeel lookAndFeel;

    for (const auto& row : rows)
    {
        juce::TextButton button ("Calm");
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 120, 34);
        button.setToggleState (row.toggled, juce::dontSendNotification);

        RecordedPaint paint (120, 34);
        lookAndFeel.drawButtonBackground (paint.g, button, juce::Colours::red, row.highlighted, false);
        lookAndFeel.drawButtonText (paint.g, button, row.highlighted, false);

        ASSERT_FALSE (paint.context.rects.empty()) << row.name;
        EXPECT_EQ (paint.context.rects.front().colour.getARGB(), row.frame) << row.name;
        // A fill is one rectangle over the whole button; an outline is four thin ones.
        const auto first = paint.context.rects.front().bounds;
        EXPECT_EQ (first.getHeight() > 2.0f, row.filled) << row.name << " " << first.toString();
        EXPECT_EQ (first, juce::Rectangle<float> (0.5f, 0.5f, 119.0f, row.filled ? 33.0f : first.getHeight())) << row.name;

        ASSERT_EQ (paint.context.glyphs.size(), 4u) << row.name << ": drawn upper-cased, letter by letter";
        for (const auto& glyph : paint.context.glyphs)
            EXPECT_EQ (glyph.colour.getARGB(), row.caption) << row.name;
        EXPECT_EQ (paint.context.glyphs.front().glyphNumber, (int) 'C');
        EXPECT_EQ (paint.context.glyphs.back().glyphNumber, (int) 'M');

        button.setLookAndFeel (nullptr);
    }
}

// A patch button's caption: DM Mono Light at 15 pixels, letters 0.12 of the height apart beyond
// their widths, the whole centred on the button.
TEST (TalvoLookAndFeel, ButtonCaptionsAreLetterSpacedLightMonoCentred)
{
    struct Row { const char* caption; int width; };
    const Row rows[] { { "Calm", 120 }, { "Clavi Shrt", 120 }, { "Thin Pha", 108 } };

    TalvoLookAndFeel lookAndFeel;
    const auto font = makeFont (getDmMonoLight(), 15.0f);
    constexpr float tracking = 0.12f;

    for (const auto& row : rows)
    {
        juce::TextButton button (row.caption);
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, row.width, 34);

        RecordedPaint paint (row.width, 34);
        lookAndFeel.drawButtonText (paint.g, button, false, false);

        ASSERT_FALSE (paint.context.fonts.empty()) << row.caption;
        const auto& used = paint.context.fonts.back();
        EXPECT_EQ (used.getTypefaceName(), "DM Mono") << row.caption;
        EXPECT_EQ (used.getTypefaceStyle(), "Light") << row.caption;
        EXPECT_FLOAT_EQ (used.getHeight(), 15.0f) << row.caption;

        // A space takes its room but leaves no glyph.
        const auto text = juce::String (row.caption).toUpperCase();
        const auto starts = expectedStarts (font, text, ((float) row.width - trackedWidth (font, text, tracking)) * 0.5f, tracking);
        std::vector<float> glyphStarts;
        for (int i = 0; i < text.length(); ++i)
            if (text[i] != ' ')
                glyphStarts.push_back (starts[(size_t) i]);

        ASSERT_EQ (paint.context.glyphs.size(), glyphStarts.size()) << row.caption;
        for (size_t i = 0; i < glyphStarts.size(); ++i)
            EXPECT_NEAR (paint.context.glyphs[i].x, glyphStarts[i], positionTolerance) << row.caption << ", glyph " << i;

        button.setLookAndFeel (nullptr);
    }
}

TEST (TalvoLookAndFeel, DrawsASliderAsALineAndACircleOnTheThumb)
{
    TalvoLookAndFeel lookAndFeel;
    juce::Slider slider;

    for (float thumb : { 140.0f, 414.0f, 688.0f })
    {
        RecordedPaint paint (800, 33);
        lookAndFeel.drawLinearSlider (paint.g, 140, 4, 548, 25, thumb, 140.0f, 688.0f, juce::Slider::LinearHorizontal, slider);

        // Track, thumb fill and thumb ring, in that order.
        ASSERT_EQ (paint.context.paths.size(), 3u) << thumb;
        const float cy = 25.0f * 0.5f + 4.0f - 2.0f;
        EXPECT_EQ (paint.context.paths[0].colour, EditorColours::rule);
        EXPECT_NEAR (paint.context.paths[0].bounds.getCentreY(), cy, 0.01f);
        EXPECT_NEAR (paint.context.paths[0].bounds.getWidth(), 548.0f, 1.01f);

        EXPECT_EQ (paint.context.paths[1].colour, EditorColours::paper);
        EXPECT_EQ (paint.context.paths[1].bounds, juce::Rectangle<float> (thumb - 5.5f, cy - 5.5f, 11.0f, 11.0f)) << thumb;
        EXPECT_EQ (paint.context.paths[2].colour, EditorColours::ink);
        EXPECT_NEAR (paint.context.paths[2].bounds.getCentreX(), thumb, 0.01f);
        EXPECT_NEAR (paint.context.paths[2].bounds.getWidth(), 11.0f + 1.2f, 0.05f);
    }
}

TEST (TalvoLookAndFeel, LabelsAndSliderTextBoxesUseTheLightMono)
{
    TalvoLookAndFeel lookAndFeel;
    juce::Label label ("any", "text");
    label.setFont (juce::Font (40.0f));

    const auto font = lookAndFeel.getLabelFont (label);
    EXPECT_EQ (font.getTypefaceName(), "DM Mono");
    EXPECT_EQ (font.getTypefaceStyle(), "Light");
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);

    juce::Slider slider;
    std::unique_ptr<juce::Label> box (lookAndFeel.createSliderTextBox (slider));
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 14.0f);
    EXPECT_EQ (box->findColour (juce::Label::textColourId), EditorColours::valueText);
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centredRight);
}
