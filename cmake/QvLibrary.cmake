# qv_library(<target> [INTERFACE] [SOURCES files...] [DEPENDS targets...] [PRIVATE targets...])
#
# One folder, one library, and the layers kept by the build: whoever links <target> sees its
# headers as "<folder>/Name.h" and nothing else of src/. Each library gets a view folder in the
# build tree holding a single link, named like its folder, to its source folder; that view is the
# only include path it hands on. A file that includes a library it does not link (upwards or
# sideways) fails to compile. DEPENDS are the libraries its headers use (handed on to whoever
# links it); PRIVATE those only its sources use.
function(qv_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INTERFACE" "" "SOURCES;DEPENDS;PRIVATE")
  get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  set(view "${CMAKE_BINARY_DIR}/include/${target}")
  file(MAKE_DIRECTORY "${view}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${view}/${folder}" SYMBOLIC)
  if(arg_INTERFACE)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${view}")
    target_link_libraries(${target} INTERFACE ${arg_DEPENDS})
  else()
    add_library(${target} STATIC ${arg_SOURCES})
    target_include_directories(${target} PUBLIC "${view}")
    target_link_libraries(${target} PUBLIC ${arg_DEPENDS} PRIVATE qv_warnings ${arg_PRIVATE})
  endif()
endfunction()
