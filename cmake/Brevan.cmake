# Shared compile options: every target of ours links brevan_options.
add_library(brevan_options INTERFACE)
target_compile_options(brevan_options INTERFACE -Wall -Wextra)
target_compile_definitions(brevan_options INTERFACE QT_NO_FOREACH)
# CI fails on a warning in our own code (sim/, src/, tests/, bench/, fuzz/): every one of those
# targets links brevan_options, while Qt's and the other libraries' headers come in as system
# headers, whose warnings the compilers do not print.
option(BREVAN_WERROR "Treat a warning in the project's own code as an error" OFF)
if(BREVAN_WERROR)
    target_compile_options(brevan_options INTERFACE -Werror)
endif()
if(BREVAN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "BREVAN_FUZZ needs clang with libFuzzer: configure with -DCMAKE_CXX_COMPILER=clang++-14")
    endif()
    # The fuzz targets need the sanitizers too.
    set(BREVAN_SANITIZE ON)
    # Every library is instrumented for the fuzzer's coverage; only the fuzz targets link
    # libFuzzer itself (with its main), so the tests of the same build link the same libraries
    # without it (the sanitizers' runtime answers the coverage calls). What no fuzz target links
    # (the tests, the simulated store, the benchmarks: brevan_no_fuzz_coverage()) is compiled
    # without the instrumentation, which takes a fifth of their compile time and slows their run.
    target_compile_options(brevan_options INTERFACE
        $<$<NOT:$<BOOL:$<TARGET_PROPERTY:BREVAN_NO_FUZZ_COVERAGE>>>:-fsanitize=fuzzer-no-link>)
endif()
if(BREVAN_SANITIZE)
    target_compile_options(brevan_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(brevan_options INTERFACE -fsanitize=address,undefined)
    # Its programs are linked at a fixed address: position-independent, a test program carries
    # two million addresses (the sanitizers' and the fuzzer's tables) that it must relocate each
    # time it starts, and a run of the tests starts programs by the hundred. Only this build: the
    # app's own build (scripts/run, a package) stays position-independent. The code stays
    # compiled as such (-fPIC), which Qt asks for.
    target_link_options(brevan_options INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
    # The sanitizers' reports need line tables only (file and line of every frame); full debug
    # information doubles the objects and adds an eighth to the test build's compile time.
    set(BREVAN_SANITIZE_DEBUG_INFO -g1 CACHE STRING "Debug information option of the sanitized build (-g for full)")
    target_compile_options(brevan_options INTERFACE ${BREVAN_SANITIZE_DEBUG_INFO})
    # Unoptimised by default: the sanitized build compiles in a third of the time it takes at
    # -O1. A folder only for fuzzing (scripts/fuzz's build-fuzz) sets -O1, which runs the
    # targets three to four times as fast.
    set(BREVAN_SANITIZE_OPTIMIZATION "" CACHE STRING "Optimisation option of the sanitized build (empty: none)")
    if(BREVAN_SANITIZE_OPTIMIZATION)
        target_compile_options(brevan_options INTERFACE ${BREVAN_SANITIZE_OPTIMIZATION})
    endif()
endif()

# LLVM's linker when installed (scripts/setup installs it): a test binary links in a third of
# the time GNU ld takes.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld BREVAN_HAS_LLD)
if(BREVAN_HAS_LLD)
    target_link_options(brevan_options INTERFACE -fuse-ld=lld)
endif()

# A target's moc waits for its own sources only, not for the libraries it links: otherwise each
# library of the chain platform -> records -> ... -> payments and every test would start
# compiling only when the libraries before it are archived, one after the other.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# The sanitized test build compiles each target's sources together, a batch at a time: every
# file would otherwise load the precompiled Qt headers and generate the same inline code again.
# Names local to a file (anonymous namespaces, static functions and constants, aliases) must
# therefore be unique within its folder; a file that cannot share a batch sets the source
# property SKIP_UNITY_BUILD_INCLUSION.
if(BREVAN_SANITIZE OR BREVAN_FUZZ)
    set(brevan_unity_default ON)
else()
    set(brevan_unity_default OFF)
endif()
option(BREVAN_UNITY_BUILD "Compile each target's sources in batches (unity build)" ${brevan_unity_default})
set(BREVAN_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per batch of the unity build")
if(BREVAN_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE ${BREVAN_UNITY_BATCH_SIZE})
    # In a batch every source file is an included file, which makes GCC warn of anonymous types
    # in its classes' fields as it would in a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(brevan_options INTERFACE -Wno-subobject-linkage)
    endif()
endif()
# The tests and benchmarks alone in batches, the app and the store file by file as a Release
# build makes them (the GCC build a change to the tests is checked with); tests/ and bench/ call
# brevan_unity_tests() first.
option(BREVAN_UNITY_TESTS "Compile the tests' and benchmarks' sources in batches, whatever BREVAN_UNITY_BUILD" OFF)
macro(brevan_unity_tests)
    if(BREVAN_UNITY_TESTS AND NOT BREVAN_UNITY_BUILD)
        set(CMAKE_UNITY_BUILD ON)
        set(CMAKE_UNITY_BUILD_BATCH_SIZE ${BREVAN_UNITY_BATCH_SIZE})
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            add_compile_options(-Wno-subobject-linkage)
        endif()
    endif()
endmacro()

# brevan_no_fuzz_coverage(<targets>...): targets no fuzz target links, compiled without the
# fuzzer's coverage instrumentation in a fuzzing build.
function(brevan_no_fuzz_coverage)
    set_target_properties(${ARGN} PROPERTIES BREVAN_NO_FUZZ_COVERAGE ON)
endfunction()

# One precompiled header of Qt's own headers, reused by every library and test. A precompiled
# header is used only with the options it was made with: in a fuzzing build the tests have
# their own, made without the fuzzer's coverage (BREVAN_TEST_PCH).
function(brevan_pch_target name)
    add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_stub.cpp)
    target_link_libraries(${name} PUBLIC brevan_options Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
    target_precompile_headers(${name} PUBLIC ${CMAKE_SOURCE_DIR}/cmake/brevan_pch.h)
endfunction()
brevan_pch_target(brevan_pch)
set(BREVAN_TEST_PCH brevan_pch)
if(BREVAN_FUZZ AND BREVAN_TESTS)
    brevan_pch_target(brevan_test_pch)
    brevan_no_fuzz_coverage(brevan_test_pch)
    set(BREVAN_TEST_PCH brevan_test_pch)
endif()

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
    brevan_no_fuzz_coverage(test_${name})
    target_precompile_headers(test_${name} REUSE_FROM ${BREVAN_TEST_PCH})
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
            add_test(NAME ${name}.${class}
                COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/run-test.sh $<TARGET_FILE:test_${name}> ${class})
            # A class whose every case was skipped is reported as skipped, not passed (run-test.sh).
            set_tests_properties(${name}.${class} PROPERTIES ENVIRONMENT "${test_environment}" TIMEOUT 300
                                 SKIP_RETURN_CODE 77)
            # The longest classes start first, so that a parallel run does not end on one of them alone.
            get_property(seconds GLOBAL PROPERTY BREVAN_TEST_SECONDS_${name}.${class})
            if(seconds)
                set_tests_properties(${name}.${class} PROPERTIES COST ${seconds})
            endif()
        endforeach()
    endforeach()
endfunction()

# brevan_moc_own_headers_only(): every target of the build runs moc through cmake/moc.sh.in,
# which gives it only the include directories of the source and build trees (see there).
# Called last, once every target exists.
function(brevan_moc_own_headers_only)
    get_target_property(BREVAN_MOC_EXECUTABLE Qt6::moc LOCATION)
    set(wrapper ${CMAKE_BINARY_DIR}/moc-own-headers.sh)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/moc.sh.in ${wrapper}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE @ONLY)
    set(directories ${CMAKE_SOURCE_DIR})
    while(directories)
        list(POP_FRONT directories directory)
        get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
        get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
                get_target_property(automoc ${target} AUTOMOC)
                if(automoc)
                    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
                endif()
            endif()
        endforeach()
    endwhile()
endfunction()
