# A console program that loads the built bundle by path through the framework's VST3 hosting, as
# a host would, and may show its editor in a window on the display.
function(talvo_host_the_bundle target)
    get_target_property(bundle Talvo_VST3 JUCE_PLUGIN_ARTEFACT_FILE)

    target_compile_definitions(${target} PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        TALVO_VST3_BUNDLE="$<GENEX_EVAL:${bundle}>")

    find_package(X11 REQUIRED)

    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE
        X11::X11
        juce::juce_audio_processors
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

    add_dependencies(${target} Talvo_VST3)
endfunction()
