# Checks the folders' includes against their layers: every include is written from the project's
# root ("forms/picture.h"), and a folder includes only its own headers and those of the folders
# below it. Run as a test: cmake -DROOT=<project root> -P tests/layers.cmake
#
# From the bottom up: the services that need no widgets; the forms layer over Qt Widgets, and the
# menu file; the window; the handlers (loading, browsing, launching); start-up and wiring.
# tavelin-check stands on the menu file and the services alone.
cmake_minimum_required(VERSION 3.25)

set(below_services "")
set(below_forms services)
set(below_menu services)
set(below_window forms services)
set(below_load window forms menu services)
set(below_browse window forms menu services)
set(below_launch window forms menu services)
set(below_app load browse launch window forms menu services)
set(below_check menu services)
set(layers services forms menu window load browse launch app check)

set(faults "")
foreach(folder IN LISTS layers)
    file(GLOB sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    if(NOT sources)
        list(APPEND faults "${folder}/: no sources found")
    endif()
    foreach(source IN LISTS sources)
        file(RELATIVE_PATH shown "${ROOT}" "${source}")
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" path "${line}")
            # moc's output for a source file is included by its bare name.
            if(path MATCHES "\\.moc$")
                continue()
            endif()
            if(NOT path MATCHES "/")
                list(APPEND faults "${shown}: \"${path}\" is not written from the project's root")
                continue()
            endif()
            string(REGEX REPLACE "/.*" "" target "${path}")
            if(NOT target STREQUAL folder AND NOT target IN_LIST below_${folder})
                list(APPEND faults "${shown}: \"${path}\" is not below ${folder}/")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "${text}")
endif()
message(STATUS "every include looks downwards")
