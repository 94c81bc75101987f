#include "PatchesPage.h"

PatchesPage::PatchesPage (TalvoAudioProcessor& processorToUse) : processor (processorToUse) {}
