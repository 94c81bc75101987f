#include "engine/TalvoAudioProcessor.h"

#include <gtest/gtest.h>

TEST (Processor, ReportsItsIdentity)
{
    TalvoAudioProcessor processor;
    EXPECT_EQ (processor.getName(), juce::String ("Talvo"));
    EXPECT_EQ (processor.getParameters().size(), 31);
}
