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
    add_test(NAME ${name} COMMAND test_${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Rome;LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8"
        TIMEOUT 600)
endfunction()
