# The simulated store speaks the wire formats itself: none of its files includes a header of
# src/ and none of its targets links a library of src/, so that a fault the app and its peer
# share cannot hide in the tests that use both. Checked when CMake configures.
#
# Also runs as a script (the tests run it on a folder of their own):
#   cmake -D SIM_DIR=<folder> -D SRC_DIR=<src folder> -P cmake/SimIsolation.cmake

if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()

# The includes of the files under `sim_dir` that name something of `src_dir`, as
# "file: include" lines in `out`.
function(brevan_sim_include_faults sim_dir src_dir out)
    file(GLOB src_entries LIST_DIRECTORIES true RELATIVE ${src_dir} ${src_dir}/*)
    set(src_folders "")
    foreach(entry IN LISTS src_entries)
        if(IS_DIRECTORY ${src_dir}/${entry})
            list(APPEND src_folders ${entry})
        endif()
    endforeach()
    file(GLOB_RECURSE files ${sim_dir}/*.cpp ${sim_dir}/*.h)
    set(faults "")
    foreach(file IN LISTS files)
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        get_filename_component(folder ${file} DIRECTORY)
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" header "${line}")
            string(REGEX MATCH "^[^/]+" first "${header}")
            get_filename_component(resolved "${header}" ABSOLUTE BASE_DIR ${folder})
            string(FIND "${resolved}/" "${src_dir}/" at)
            if(header MATCHES "(^|/)src/" OR first IN_LIST src_folders OR at EQUAL 0)
                file(RELATIVE_PATH shown ${sim_dir} ${file})
                list(APPEND faults "${shown}: ${header}")
            endif()
        endforeach()
    endforeach()
    set(${out} "${faults}" PARENT_SCOPE)
endfunction()

# The libraries of src/ (brevan_<folder>, and the app) among what `targets` link.
function(brevan_sim_link_faults src_dir out)
    set(faults "")
    foreach(target IN LISTS ARGN)
        get_target_property(linked ${target} LINK_LIBRARIES)
        get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
        foreach(library IN LISTS linked interface)
            string(REGEX REPLACE "^brevan_" "" folder "${library}")
            if(library STREQUAL "brevan" OR (NOT folder STREQUAL library AND IS_DIRECTORY ${src_dir}/${folder}))
                list(APPEND faults "${target} links ${library}")
            endif()
        endforeach()
    endforeach()
    set(${out} "${faults}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND SIM_DIR AND SRC_DIR)
    brevan_sim_include_faults(${SIM_DIR} ${SRC_DIR} faults)
    if(faults)
        string(REPLACE ";" "\n  " shown "${faults}")
        message(FATAL_ERROR "The simulated store includes headers of src/:\n  ${shown}")
    endif()
endif()
