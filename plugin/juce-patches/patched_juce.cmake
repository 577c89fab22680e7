# Our mends of JUCE's plug-in client module, which the deliverables compile: a copy of the
# module in the build tree with the patches of this folder applied (each says what it mends);
# the system's JUCE stays untouched. The copy is made at configure time, and a patch that does
# not apply cleanly stops the configure.
#
# The copy's root, PATCHED_JUCE_ROOT, holds the module under the folder juce-patched, so that a
# patched file is included by a path of its own ("juce-patched/juce_audio_plugin_client/...")
# and never found in place of the system's by the order of include folders.
set(PATCHED_JUCE_ROOT ${CMAKE_CURRENT_BINARY_DIR}/juce-patched-root)
set(PATCHED_JUCE_DIR ${PATCHED_JUCE_ROOT}/juce-patched)
set(PATCH_WORK_DIR ${CMAKE_CURRENT_BINARY_DIR}/juce-patch-work)

# file of the module (from the modules' folder) -> its patch
set(JUCE_PATCHES
    juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp vst3-wrapper-state.patch
    juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h standalone-state-files.patch)

# Copying keeps the files' times and skips those already there, so the module's other files are
# compiled again only when they change.
file(COPY ${JUCE_MODULES_DIR}/juce_audio_plugin_client DESTINATION ${PATCHED_JUCE_DIR}
    PATTERN juce_VST3_Wrapper.cpp EXCLUDE
    PATTERN juce_StandaloneFilterWindow.h EXCLUDE)
find_package(Git REQUIRED)
file(REMOVE_RECURSE ${PATCH_WORK_DIR})
while(JUCE_PATCHES)
    list(POP_FRONT JUCE_PATCHES patched_file patch_name)
    set(patch ${CMAKE_CURRENT_LIST_DIR}/${patch_name})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch} ${JUCE_MODULES_DIR}/${patched_file})
    # Each file is patched afresh in a folder of its own, with the line ends the patch has (the
    # module's are CR LF), and lands in the copy only when it changed.
    file(READ ${JUCE_MODULES_DIR}/${patched_file} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE ${PATCH_WORK_DIR}/${patched_file} "${text}")
    # Run outside any repository (the build tree may sit in one), git applies the patch to the
    # files under its working folder, as patch would.
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env GIT_CEILING_DIRECTORIES=${CMAKE_CURRENT_BINARY_DIR}
            ${GIT_EXECUTABLE} apply --whitespace=nowarn ${patch}
        WORKING_DIRECTORY ${PATCH_WORK_DIR}
        RESULT_VARIABLE patch_result
        OUTPUT_VARIABLE patch_output
        ERROR_VARIABLE patch_output)
    if(NOT patch_result EQUAL 0)
        message(FATAL_ERROR "${patch} does not apply to ${JUCE_MODULES_DIR}/${patched_file}:\n${patch_output}")
    endif()
    get_filename_component(patched_folder ${PATCHED_JUCE_DIR}/${patched_file} DIRECTORY)
    file(MAKE_DIRECTORY ${patched_folder})
    file(COPY_FILE ${PATCH_WORK_DIR}/${patched_file} ${PATCHED_JUCE_DIR}/${patched_file} ONLY_IF_DIFFERENT)
endwhile()

# What includes a patched header by its own path ("juce-patched/...") links this.
add_library(zembrik_patched_juce INTERFACE)
target_include_directories(zembrik_patched_juce INTERFACE ${PATCHED_JUCE_ROOT})
