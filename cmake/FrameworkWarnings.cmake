# Warnings that the framework's own sources raise and that say nothing about them are silenced for
# those sources only, in every directory of the build that compiles them; the project's code keeps
# every warning, so a real one there still stands out.
#   - GCC 12 reports a dangling pointer in juce::ListenerList that is not one: the list keeps a local
#     iterator's address only while that iterator lives.
#   - clang asks for prototypes of the functions through which the device layer loads JACK.
function(talvo_quiet_framework_false_positives)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
        file(GLOB sources "${JUCE_MODULES_DIR}/*/*.cpp")
        set(option -Wno-dangling-pointer)
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        file(GLOB sources "${JUCE_MODULES_DIR}/juce_audio_devices/*.cpp")
        set(option -Wno-missing-prototypes)
    else()
        return()
    endif()

    set(directories ${CMAKE_CURRENT_SOURCE_DIR})
    set(pending ${CMAKE_CURRENT_SOURCE_DIR})
    while(pending)
        list(POP_FRONT pending directory)
        get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
        list(APPEND pending ${subdirectories})
    endwhile()

    set_source_files_properties(${sources} DIRECTORY ${directories} PROPERTIES COMPILE_OPTIONS ${option})
endfunction()
