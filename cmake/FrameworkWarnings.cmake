# GCC 12 reports a dangling pointer in juce::ListenerList that is not one (-Wdangling-pointer): the
# list keeps a local iterator's address only while that iterator lives. The framework's own sources
# are quieted in every directory of the build that compiles them; the project's code keeps the
# warning, so a real one there still stands out.
function(talvo_quiet_framework_false_positives)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 12)
        return()
    endif()

    file(GLOB frameworkSources "${JUCE_MODULES_DIR}/*/*.cpp")

    set(directories ${CMAKE_CURRENT_SOURCE_DIR})
    set(pending ${CMAKE_CURRENT_SOURCE_DIR})
    while(pending)
        list(POP_FRONT pending directory)
        get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
        list(APPEND pending ${subdirectories})
    endwhile()

    set_source_files_properties(${frameworkSources} DIRECTORY ${directories}
                                PROPERTIES COMPILE_OPTIONS -Wno-dangling-pointer)
endfunction()
