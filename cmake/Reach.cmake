# The reach check's link of the program: every product archive taken whole, so a module no
# product object refers to is in the link and shows among what it removes; the removed sections
# are printed and kept beside the program (orlq.removed.txt) for tools/check-reach.py.
set(kiv_reach_archives)
set(kiv_reach_objects)
function(kiv_reach_collect dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
            list(APPEND kiv_reach_archives ${target})
        elseif(type STREQUAL "OBJECT_LIBRARY")
            list(APPEND kiv_reach_objects ${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        kiv_reach_collect(${subdir})
    endforeach()
    set(kiv_reach_archives ${kiv_reach_archives} PARENT_SCOPE)
    set(kiv_reach_objects ${kiv_reach_objects} PARENT_SCOPE)
endfunction()
foreach(dir native platform sources)
    kiv_reach_collect(${CMAKE_SOURCE_DIR}/${dir})
endforeach()

# The library headers are compiled once, in the core, and read from there by every product
# library (the messages' too); the line tables (-g1) name each removed function's file, also in a
# library compiled in batches of files.
target_precompile_headers(kiv_core PRIVATE ${CMAKE_SOURCE_DIR}/cmake/reach_precompiled.h)
foreach(target ${kiv_reach_archives} ${kiv_reach_objects})
    if(NOT target STREQUAL "kiv_core")
        target_precompile_headers(${target} REUSE_FROM kiv_core)
    endif()
endforeach()
list(JOIN kiv_reach_archives "," kiv_reach_list)
set_property(TARGET orlq PROPERTY LINK_LIBRARY_OVERRIDE "WHOLE_ARCHIVE,${kiv_reach_list}")
target_link_options(orlq PRIVATE -Wl,--gc-sections -Wl,--print-gc-sections)
set_target_properties(orlq PROPERTIES CXX_LINKER_LAUNCHER
    "${CMAKE_SOURCE_DIR}/tools/reach/keep-link-output.sh;${CMAKE_CURRENT_BINARY_DIR}/sources/root/orlq.removed.txt")

# The table's check, and its own test, which links the program again with a call taken out, an
# uncalled function added to a listed family's file and a module nothing refers to.
enable_testing()
add_test(NAME UnreachedFunctions
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check-reach.py ${CMAKE_BINARY_DIR})
add_test(NAME UnreachedFunctionsCheck
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check-reach-test.py ${CMAKE_BINARY_DIR})
# After the table's check, whose read of the line tables the cases then find in its cache.
set_tests_properties(UnreachedFunctionsCheck PROPERTIES DEPENDS UnreachedFunctions)
