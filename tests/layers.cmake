# Checks the folders' includes against their layers: every include is written from the project's
# root ("forms/twips.h"), and a folder includes only its own headers and those of the folders
# below it. Run as a test: cmake -DROOT=<project root> -P tests/layers.cmake
#
# From the bottom up: files as such, and beside each other over them pictures and programs, none
# of them with widgets; the forms layer over Qt Widgets, and the menu file; the window; the
# handlers (loading, browsing, launching); start-up and wiring. tavelin-check stands on the menu
# file, programs, pictures and files alone.
cmake_minimum_required(VERSION 3.25)

set(below_files "")
set(below_pictures files)
set(below_programs files)
set(below_forms pictures programs files)
set(below_menu pictures programs files)
set(below_window forms pictures programs files)
set(below_load window forms menu pictures programs files)
set(below_browse window forms menu pictures programs files)
set(below_launch window forms menu pictures programs files)
set(below_app load browse launch window forms menu pictures programs files)
set(below_check menu programs pictures files)
set(layers files pictures programs forms menu window load browse launch app check)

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
