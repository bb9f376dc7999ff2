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
