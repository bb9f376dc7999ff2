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
