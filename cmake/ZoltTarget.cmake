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
# Q_OBJECT class would link without its meta-object code. The step is made to depend on a list of
# the target's sources that changes exactly when the glob's result does.
function(zolt_moc_follows_sources target)
  get_target_property(sources ${target} SOURCES)
  string(REPLACE ";" "\n" listing "${sources}")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  file(CONFIGURE OUTPUT ${file} CONTENT "${listing}\n")
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${file})
endfunction()
