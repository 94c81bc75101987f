#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The display a host shows plug-in windows on, seen from outside the framework.
struct XDisplay
{
    XDisplay() : display (XOpenDisplay (nullptr))
    {
        // Without a window manager the framework's window properties raise harmless errors.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    }

    ~XDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    int countWindows() { return countBelow (DefaultRootWindow (display)); }

    juce::Colour pixelAt (juce::Point<int> screenPosition)
    {
        XSync (display, False);
        auto* image = XGetImage (display, DefaultRootWindow (display), screenPosition.x, screenPosition.y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};

        const auto pixel = (juce::uint32) XGetPixel (image, 0, 0);
        XDestroyImage (image);
        return juce::Colour (0xff000000u | (pixel & 0xffffffu));
    }

    Display* display;

private:
    int countBelow (Window window)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int numChildren = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
            return 0;

        int count = (int) numChildren;
        for (unsigned int i = 0; i < numChildren; ++i)
            count += countBelow (children[i]);

        XFree (children);
        return count;
    }
};

// A host's plug-in window: a desktop window at the screen's top-left holding the plug-in's view.
struct HostWindow : public juce::Component
{
    explicit HostWindow (juce::AudioProcessorEditor& editor)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setBounds (0, 0, editor.getWidth(), editor.getHeight());
        addToDesktop (0);
        setVisible (true);
    }

    ~HostWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::magenta); }
};

// Delivers the host's messages until the condition holds, for at most the given time.
inline bool pumpHostUntil (const std::function<bool()>& condition, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 50)
    {
        if (condition())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    return condition();
}
