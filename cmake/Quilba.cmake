# Helpers shared by the folders of the tree.

# quilba_library(<target> [QT] DEPS <targets...>)
# One static library from the sources of the calling folder. QT turns on moc
# for folders that declare QObject classes.
function(quilba_library target)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT sources MATCHES "\\.cpp")
    # A folder that holds no code yet stands for its dependencies.
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# quilba_test(<name> [GUI] [PLATFORM <platform>] DEPS <targets...>)
# One test binary from the sources of the calling folder; every test case is
# registered with ctest on its own. GUI tests run under the offscreen platform,
# or under PLATFORM (the offscreen platform with a screen of a given size).
function(quilba_test name)
  cmake_parse_arguments(ARG "GUI" "PLATFORM" "DEPS" ${ARGN})
  if(NOT ARG_PLATFORM)
    set(ARG_PLATFORM offscreen)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT sources MATCHES "\\.cpp")
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE quilba_test_gui ${ARG_DEPS})
  else()
    target_link_libraries(${name} PRIVATE quilba_test_core ${ARG_DEPS})
  endif()
  target_compile_definitions(${name} PRIVATE
    QUILBA_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    QUILBA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUILBA_TREE="${QUILBA_TREE}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${ARG_PLATFORM};LC_ALL=C.UTF-8"
    DISCOVERY_TIMEOUT 60)
endfunction()

# quilba_bench(<name> DEPS <targets...>): one Google Benchmark program.
function(quilba_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_DEPS})
endfunction()

# quilba_module(<name> HOST <library> DEPS <targets...>)
# One module of the program, quilba-<name>.so, from the sources of the
# calling folder: a shared library loaded on first use (ProgramModule.h),
# built into the Bin folder beside the program and installed there. Its
# interface is declared in the host library's folder, the one above; what
# links the host gets the module built with it.
function(quilba_module name)
  cmake_parse_arguments(ARG "" "HOST" "DEPS" ${ARGN})
  set(target quilba_module_${name})
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${target} MODULE ${sources})
  target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/..")
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME "quilba-${name}"
    LIBRARY_OUTPUT_DIRECTORY "${QUILBA_TREE}/Bin"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(NOT QUILBA_SANITIZE AND NOT QUILBA_FUZZ)
    # Everything a module calls is in its own libraries: nothing may be left
    # for the program to provide when it is loaded.
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  add_dependencies(${ARG_HOST} ${target})
  install(TARGETS ${target} LIBRARY DESTINATION Bin)
endfunction()
