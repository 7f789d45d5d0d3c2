# The program's version is the time of the sources it is built from, not of its build: a rebuild of
# the same sources keeps it, an upgrade (new commits) or an edit changes it. Stations compare it
# (the update check) and other programs close this one by its caption, which holds it.
#
# The time is, in the build machine's local time:
# - in a git checkout, the time of its last commit, or, when tracked files of src/ or the top
#   CMakeLists.txt were changed since, the newest modification time of those files if it is later;
# - elsewhere (an archive, a checkout git cannot read), the newest modification time of the files
#   of src/ and of the top CMakeLists.txt.
#
# Included, it defines kx7_build_info(); run with cmake -P at each build, it writes the header,
# and leaves it untouched when the version has not changed, so that nothing recompiles then.

if(CMAKE_SCRIPT_MODE_FILE)
    # -DSOURCE_DIR=... -DTEMPLATE=... -DOUTPUT=...
    set(epoch "")
    find_program(GIT_EXECUTABLE git)
    if(GIT_EXECUTABLE)
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-toplevel
            OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
        if(status EQUAL 0)
            file(REAL_PATH "${top}" top)
            file(REAL_PATH "${SOURCE_DIR}" source)
        endif()
        # A source tree unpacked inside some other repository is not a checkout of its own.
        if(status EQUAL 0 AND top STREQUAL source)
            execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} log -1 --format=%ct HEAD
                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
            if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
                set(epoch "")
            endif()
        endif()
        if(epoch)
            execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} -c core.quotePath=false
                    diff --name-only HEAD -- src CMakeLists.txt
                OUTPUT_VARIABLE changed OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
            if(status EQUAL 0 AND changed)
                string(REPLACE "\n" ";" changed "${changed}")
                foreach(file IN LISTS changed)
                    if(EXISTS "${SOURCE_DIR}/${file}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${file}")
                        file(TIMESTAMP "${SOURCE_DIR}/${file}" time "%s")
                        if(time GREATER epoch)
                            set(epoch ${time})
                        endif()
                    endif()
                endforeach()
            endif()
        endif()
    endif()
    if(NOT epoch)
        set(epoch 0)
        file(GLOB_RECURSE files "${SOURCE_DIR}/src/*")
        foreach(file IN LISTS files ITEMS "${SOURCE_DIR}/CMakeLists.txt")
            file(TIMESTAMP "${file}" time "%s")
            if(time GREATER epoch)
                set(epoch ${time})
            endif()
        endforeach()
    endif()
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    string(TIMESTAMP KX7_VERSION_DATETIME "%Y-%m-%d %H:%M:%S")
    # configure_file() writes only when the text differs.
    configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
    return()
endif()

set(KX7_BUILD_INFO_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
set(KX7_BUILD_INFO_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/BuildInfo.h.in)

# kx7_build_info(TARGET): TARGET's sources can include "BuildInfo.h", brought up to date before
# each build of TARGET. The check runs at every build, as a commit or a pull touches no file the
# build knows of; only the files that include the header recompile, and only when it changed.
function(kx7_build_info target)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/generated)
    add_custom_target(${target}_version
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DTEMPLATE=${KX7_BUILD_INFO_TEMPLATE}
            -DOUTPUT=${folder}/BuildInfo.h -P ${KX7_BUILD_INFO_SCRIPT}
        BYPRODUCTS ${folder}/BuildInfo.h
        COMMENT "Reading the version of the sources"
        VERBATIM)
    add_dependencies(${target} ${target}_version)
    target_include_directories(${target} PRIVATE ${folder})
endfunction()
