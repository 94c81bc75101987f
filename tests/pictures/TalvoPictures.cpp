// Writes the editor as a user sees it, without a display: the whole window with each tab
// selected, and the sidebar at twice the size, while a chord plays.
//   TalvoPictures <output folder>
#include "editor/TalvoAudioProcessorEditor.h"

#include <iostream>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void playChord (TalvoAudioProcessor& processor, TalvoAudioProcessorEditor& editor)
{
    juce::MidiBuffer midi;
    for (int note : { 45, 52, 57, 60, 64 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);

    juce::AudioBuffer<float> block (2, blockSize);
    for (int i = 0; i < 40; ++i)
    {
        processor.processBlock (block, midi);
        midi.clear();
        if (i % 3 == 0)
            editor.timerCallback();
    }
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: TalvoPictures <output folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    TalvoAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    std::unique_ptr<TalvoAudioProcessorEditor> editor (dynamic_cast<TalvoAudioProcessorEditor*> (processor.createEditor()));
    playChord (processor, *editor);

    bool ok = true;
    for (int tab = 0; tab < TalvoAudioProcessorEditor::numTabs; ++tab)
    {
        editor->tabRow.selectTab (tab);
        const auto name = "editor-" + juce::String (TalvoAudioProcessorEditor::tabNames[tab]).toLowerCase() + ".png";
        ok = writePng (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f), folder.getChildFile (name)) && ok;
    }

    ok = writePng (editor->createComponentSnapshot ({ 0, 0, 300, 661 }, true, 2.0f), folder.getChildFile ("sidebar.png")) && ok;
    ok = writePng (editor->createComponentSnapshot ({ 300, 30, 840, 130 }, true, 2.0f), folder.getChildFile ("top-bar.png")) && ok;

    editor.reset();
    std::cout << (ok ? "wrote the pictures to " : "could not write the pictures to ") << folder.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
