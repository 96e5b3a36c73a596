# Compiler flags shared by every target of the project.
# The optimised build keeps line tables only: profiles and backtraces need no more, and full debug
# information makes it much slower to build.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
add_compile_options(-Wall -Wextra -ffp-contract=off)
# The product's own targets (native, platform, sources, whose folders add these) in every build: a
# result that must be read (a spend that may be refused) does not build when ignored. The
# ignored-spend probe compiles with them too.
set(KIV_PRODUCT_COMPILE_OPTIONS -Werror=unused-result)
# Source paths in log lines and assertion reports are relative to the project root.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")
# ccache with a base_dir hands the compiler source paths relative to the build folder instead.
file(RELATIVE_PATH kiv_source_from_build "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
string(REGEX REPLACE "/+$" "" kiv_source_from_build "${kiv_source_from_build}")
if(kiv_source_from_build)
    add_compile_options("-ffile-prefix-map=${kiv_source_from_build}/=")
endif()

if(KIV_SANITIZE)
    # Optimised, so the faults that only the optimiser brings out show under the sanitizers too.
    # Line tables are all the sanitizers' reports need, and they cost a third less to build.
    add_compile_options(-O1 -g1 -fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(KIV_REACH)
    # Nothing inlined, so every call the source makes is a reference the link sees; the program's
    # own assertions compiled out as in the optimised build; line tables name each function's file.
    add_compile_options(-O0 -g1 -DNDEBUG -ffunction-sections -fdata-sections)
    # Thin archives name their members by path, so the link names a removed section's object
    # even where two objects of one library share a name.
    set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endif()
if(KIV_TSAN)
    # Optimised as the sanitizer build; line tables name the places of a report.
    add_compile_options(-O1 -g1 -fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
if(KIV_FUZZ)
    # Undefined behaviour halts the target as it does the sanitizer build, whatever UBSAN_OPTIONS says.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# g++ declares the sized operator delete from C++14 on; clang only with sized deallocation switched
# on, so code that returns a block with its size builds with both.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fsized-deallocation>)
endif()

# lld links the large test programs several times faster than the default linker.
find_program(KIV_LLD ld.lld)
if(KIV_LLD)
    add_link_options(-fuse-ld=lld)
endif()
