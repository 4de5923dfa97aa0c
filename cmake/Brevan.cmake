# Shared compile options: every target of ours links brevan_options.
add_library(brevan_options INTERFACE)
target_compile_options(brevan_options INTERFACE -Wall -Wextra)
target_compile_definitions(brevan_options INTERFACE QT_NO_FOREACH)
if(BREVAN_SANITIZE)
    target_compile_options(brevan_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(brevan_options INTERFACE -fsanitize=address,undefined)
endif()

# One precompiled header of Qt's own headers, reused by every library and test.
add_library(brevan_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_stub.cpp)
target_link_libraries(brevan_pch PUBLIC brevan_options Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
target_precompile_headers(brevan_pch PUBLIC ${CMAKE_SOURCE_DIR}/cmake/brevan_pch.h)

# brevan_library(<name> [DEPENDS libs...]): a static library from the .cpp/.h files of
# src/<name>, globbed so that adding a file needs no edit here.
function(brevan_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(brevan_${name} STATIC ${sources})
    target_include_directories(brevan_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(brevan_${name} PUBLIC brevan_options ${ARG_DEPENDS})
    target_precompile_headers(brevan_${name} REUSE_FROM brevan_pch)
endfunction()

# brevan_test(<name> DEPENDS libs...): one test binary for the folder tests/<name>;
# its test classes register themselves and run in one process.
function(brevan_test name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE brevan_test_support ${ARG_DEPENDS})
    target_precompile_headers(test_${name} REUSE_FROM brevan_pch)
    # One ctest entry per test class (same binary), so that `ctest -R records.ContactTests`
    # runs one class and a crash or time-out names its class while the others still run.
    set(test_environment "QT_QPA_PLATFORM=offscreen;TZ=Europe/Rome;LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        # A class added to an existing file re-runs CMake so that it gets its entry.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        file(STRINGS ${source} registrations REGEX "^BREVAN_TEST\\(")
        foreach(line IN LISTS registrations)
            string(REGEX REPLACE "^BREVAN_TEST\\(([A-Za-z0-9_]+)\\).*" "\\1" class "${line}")
            add_test(NAME ${name}.${class} COMMAND test_${name} ${class})
            set_tests_properties(${name}.${class} PROPERTIES ENVIRONMENT "${test_environment}" TIMEOUT 300)
        endforeach()
    endforeach()
endfunction()
