# Run by CTest before the tests start (a test include file): lists the suites of one GoogleTest
# program and adds a test for each, which runs every case of the suite in one process. Starting a
# process costs a sanitizer build most of a second, more than most cases take.
# In: KIV_SUITES_EXE, KIV_SUITES_PREFIX (test names are <prefix>.<suite>), KIV_SUITES_OUT (the
# list, made again when the program is newer), KIV_SUITES_DIR (working folder), KIV_SUITES_LOCK,
# KIV_SUITES_ENVIRONMENT. A program that is missing or cannot list its tests gets one failing test
# (<prefix>.NOT_BUILT, <prefix>.LISTING_FAILED) in place of its suites.
if(NOT EXISTS "${KIV_SUITES_EXE}")
    add_test("${KIV_SUITES_PREFIX}.NOT_BUILT" "${KIV_SUITES_EXE}") # fails: the program is missing
    return()
endif()
# Made again when the program or the including file (its lock and environment) is newer.
if(NOT EXISTS "${KIV_SUITES_OUT}" OR "${KIV_SUITES_EXE}" IS_NEWER_THAN "${KIV_SUITES_OUT}"
   OR "${CMAKE_PARENT_LIST_FILE}" IS_NEWER_THAN "${KIV_SUITES_OUT}")
    execute_process(COMMAND "${KIV_SUITES_EXE}" --gtest_list_tests
        WORKING_DIRECTORY "${KIV_SUITES_DIR}" TIMEOUT 120
        OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        # One failing test names the program in place of its suites; the other programs still run
        # and the list is made again next time.
        set(report "Listing the tests of ${KIV_SUITES_EXE} failed (${result}):\n${listing}\n${errors}")
        message(WARNING "${report}")
        string(REPLACE ";" "," report "${report}") # one argument
        add_test("${KIV_SUITES_PREFIX}.LISTING_FAILED" sh -c "printf '%s\\n' \"$1\"; exit 1" sh "${report}")
        return()
    endif()
    # Suite lines start at the line's beginning ("Suite." or "Prefix/Suite/0.  # TypeParam = ...");
    # case lines are indented.
    string(REPLACE "\n" ";" lines "${listing}")
    set(properties "TIMEOUT 1200 WORKING_DIRECTORY [==[${KIV_SUITES_DIR}]==]")
    if(KIV_SUITES_LOCK)
        string(APPEND properties " RESOURCE_LOCK ${KIV_SUITES_LOCK}")
    endif()
    if(KIV_SUITES_ENVIRONMENT)
        string(APPEND properties " ENVIRONMENT [==[${KIV_SUITES_ENVIRONMENT}]==]")
    endif()
    set(content "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( |$)")
            set(name "${KIV_SUITES_PREFIX}.${CMAKE_MATCH_1}")
            string(APPEND content "add_test([==[${name}]==] [==[${KIV_SUITES_EXE}]==] "
                "[==[--gtest_filter=${CMAKE_MATCH_1}.*]==])\n"
                "set_tests_properties([==[${name}]==] PROPERTIES ${properties})\n")
        endif()
    endforeach()
    file(WRITE "${KIV_SUITES_OUT}" "${content}")
endif()
include("${KIV_SUITES_OUT}")
