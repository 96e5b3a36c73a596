# The sample game's art, generated at build time by tools/sample_art.py from samples/art.
#
#   kiv_sample_art(<target> <output-dir>)
#
# Adds the target <target> (built by ALL) that writes into <output-dir> (a relative path is taken
# from the calling folder's binary directory), a folder laid out as the program's data storage
# (stData), these files:
#   textures/sample.png      the atlas "sample" (load it with folder "textures", name "sample")
#   textures/sample.plist    its frames: tile_a tile_b hq mine storage tower wall unit button
#                            button_down panel icon_gold icon_energy white
#   sounds/click.wav         the click played by the game sound template "click"
#   configs/sounds.plist     the "sounds" config defining that template
#   strings/strings_eng.txt  the English strings
# The files are rewritten when the generator or a source in samples/art changes. The list of the
# written paths is the target's property KIV_SAMPLE_ART_FILES, the folder its KIV_SAMPLE_ART_DIR.
include_guard(GLOBAL)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KIV_SAMPLE_ART_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../samples/art/sample.atlas
    ${CMAKE_CURRENT_LIST_DIR}/../samples/art/sounds.txt
    ${CMAKE_CURRENT_LIST_DIR}/../samples/art/strings_eng.txt)
set(KIV_SAMPLE_ART_TOOL ${CMAKE_CURRENT_LIST_DIR}/../tools/sample_art.py)

function(kiv_sample_art target output_dir)
    cmake_path(ABSOLUTE_PATH output_dir BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} NORMALIZE)
    set(outputs)
    foreach(file textures/sample.png textures/sample.plist sounds/click.wav configs/sounds.plist
            strings/strings_eng.txt)
        list(APPEND outputs ${output_dir}/${file})
    endforeach()
    cmake_path(GET KIV_SAMPLE_ART_TOOL PARENT_PATH tools_dir)
    cmake_path(GET tools_dir PARENT_PATH source_dir)
    add_custom_command(OUTPUT ${outputs}
        COMMAND Python3::Interpreter ${KIV_SAMPLE_ART_TOOL} --sources ${source_dir}/samples/art --out ${output_dir}
        DEPENDS ${KIV_SAMPLE_ART_TOOL} ${KIV_SAMPLE_ART_SOURCES}
        COMMENT "Generating the sample art in ${output_dir}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${outputs})
    set_target_properties(${target} PROPERTIES KIV_SAMPLE_ART_FILES "${outputs}" KIV_SAMPLE_ART_DIR "${output_dir}")
endfunction()
