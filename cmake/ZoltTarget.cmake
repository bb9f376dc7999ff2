# Sources of a folder, found by name so that adding a class needs no edit here.
function(zolt_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(zolt_warnings target)
  target_compile_options(${target} PRIVATE ${ZOLT_WARNINGS})
endfunction()

# Qt's moc step does not notice a header that a glob added since the last build, so a new
# Q_OBJECT class would link without its meta-object code (the step's own dependencies are only
# the headers it parsed before). Whenever the target's source list changes, the step's timestamp
# is removed at configure time, which makes it run again.
function(zolt_moc_follows_sources target)
  get_target_property(sources ${target} SOURCES)
  string(REPLACE ";" "\n" listing "${sources}")
  set(listing "${listing}\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${file})
    file(READ ${file} previous)
  endif()
  if(NOT previous STREQUAL listing)
    file(WRITE ${file} "${listing}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# A layer's library from its folders (by default the folder of its own name, without ui/). A folder
# with no source yet gives an interface library, so that the layers above can link it already.
function(zolt_layer name)
  cmake_parse_arguments(L "" "" "FOLDERS;LINKS;EXCLUDE" ${ARGN})
  if(NOT L_FOLDERS)
    set(L_FOLDERS ${name})
  endif()
  zolt_glob_sources(sources ${L_FOLDERS})
  foreach(pattern IN LISTS L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  zolt_library(zolt_${name} "${sources}" "${L_LINKS}")
endfunction()

# The widgets of a layer, in its ui/ folder (or the ui/ folders of its features); they link the
# layer itself.
function(zolt_ui_layer name)
  cmake_parse_arguments(L "" "" "FOLDERS;LINKS" ${ARGN})
  if(NOT L_FOLDERS)
    set(L_FOLDERS ${name})
  endif()
  list(TRANSFORM L_FOLDERS APPEND /ui)
  zolt_glob_sources(sources ${L_FOLDERS})
  zolt_library(zolt_${name}_ui "${sources}" "zolt_${name};Qt6::Widgets;${L_LINKS}")
endfunction()

function(zolt_library target sources links)
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${links})
    zolt_warnings(${target})
    zolt_moc_follows_sources(${target})
  else()
    add_library(${target} INTERFACE ${sources})
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${links})
  endif()
endfunction()
