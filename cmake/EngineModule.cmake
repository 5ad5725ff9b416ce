# add_engine_module(<Name> [DEPENDS <modules...>] [LIBS <system libraries...>] [TEST_LIBS <...>] [INCLUDES <dirs...>])
#
# One engine module: the header tool runs on every header of Public/ and Private/ that declares reflected
# types, the library is built from Private/ and the generated code, and Tests/ becomes the test program
# <Name>Tests, run by CTest. Modules are static libraries linked whole, so that their registrations at static
# initialisation (modules, reflected types) survive the linker.

set(ZORVA_HEADER_TOOL "${CMAKE_SOURCE_DIR}/Platform/Programs/HeaderTool/HeaderTool.py")

function(zorva_reflect TARGET MODULE_NAME OUT_SOURCES)
  set(headers ${ARGN})
  set(gen_dir "${CMAKE_CURRENT_BINARY_DIR}/Inc/${TARGET}/UHT")
  set(outputs)
  set(reflected)
  foreach(header ${headers})
    file(STRINGS "${header}" marks REGEX "^[ \t]*(UCLASS|USTRUCT|UENUM|DECLARE_DYNAMIC_)")
    if(marks)
      get_filename_component(base "${header}" NAME_WE)
      list(APPEND reflected "${header}")
      list(APPEND outputs "${gen_dir}/${base}.generated.h" "${gen_dir}/${base}.gen.cpp")
    endif()
  endforeach()
  if(reflected)
    add_custom_command(
      OUTPUT ${outputs}
      COMMAND ${Python3_EXECUTABLE} ${ZORVA_HEADER_TOOL} --module ${MODULE_NAME} --out ${gen_dir} ${reflected}
      DEPENDS ${reflected} ${ZORVA_HEADER_TOOL}
      COMMENT "Reflecting ${TARGET}"
      VERBATIM)
    list(FILTER outputs INCLUDE REGEX "\\.gen\\.cpp$")
  endif()
  file(MAKE_DIRECTORY "${gen_dir}")
  set(${OUT_SOURCES} ${outputs} PARENT_SCOPE)
  set(${OUT_SOURCES}_DIR "${gen_dir}" PARENT_SCOPE)
endfunction()

# The modules a module needs, directly and through its dependencies.
function(zorva_module_closure OUT)
  set(result)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending item)
    if(NOT item IN_LIST result)
      list(APPEND result ${item})
      get_property(deps GLOBAL PROPERTY ZORVA_DEPENDS_${item})
      list(APPEND pending ${deps})
    endif()
  endwhile()
  set(${OUT} ${result} PARENT_SCOPE)
endfunction()

# Links an executable with every module it needs, each archive whole, once.
function(zorva_link_executable TARGET)
  zorva_module_closure(modules ${ARGN})
  set(archives)
  foreach(module ${modules})
    list(APPEND archives "$<TARGET_FILE:${module}>")
  endforeach()
  target_link_libraries(${TARGET} PRIVATE ${modules})
  target_link_options(${TARGET} PRIVATE "LINKER:--whole-archive" ${archives} "LINKER:--no-whole-archive")
endfunction()

function(add_engine_module NAME)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS;TEST_LIBS;INCLUDES;TEST_DEPENDS" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${dir}/Public/*.h" "${dir}/Private/*.h")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/Private/*.cpp")
  zorva_reflect(${NAME} ${NAME} generated ${headers})

  add_library(${NAME} STATIC ${sources} ${generated} ${headers})
  string(TOUPPER "${NAME}" upper)
  target_compile_definitions(${NAME} PUBLIC "${upper}_API=")
  target_include_directories(${NAME}
    PUBLIC "$<BUILD_INTERFACE:${dir}/Public>" "${generated_DIR}"
    PRIVATE "${dir}/Private" ${ARG_INCLUDES})
  if(EXISTS "${dir}/Classes")
    target_include_directories(${NAME} PUBLIC "${dir}/Classes")
  endif()
  set_property(GLOBAL PROPERTY ZORVA_DEPENDS_${NAME} ${ARG_DEPENDS})
  target_link_libraries(${NAME} PUBLIC ${ARG_DEPENDS})
  target_link_libraries(${NAME} PUBLIC ${ARG_LIBS} Threads::Threads)

  if(EXISTS "${dir}/Tests")
    file(GLOB_RECURSE test_headers CONFIGURE_DEPENDS "${dir}/Tests/*.h")
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS "${dir}/Tests/*.cpp")
    if(test_sources)
      zorva_reflect(${NAME}Tests ${NAME}Tests test_generated ${test_headers})
      add_executable(${NAME}Tests ${test_sources} ${test_generated} ${test_headers})
      target_include_directories(${NAME}Tests PRIVATE "${dir}/Tests" "${dir}/Private" "${test_generated_DIR}")
      zorva_link_executable(${NAME}Tests ${NAME} ${ARG_TEST_DEPENDS})
      target_link_libraries(${NAME}Tests PRIVATE TestSupport ${ARG_TEST_LIBS} GTest::gtest GTest::gmock)
      gtest_discover_tests(${NAME}Tests
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
    endif()
  endif()
endfunction()
