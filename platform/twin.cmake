# vanto_twin(<name> <target> <PRIVATE|INTERFACE> <source>...): the sources
# of a vector twin (platform/paths.h) built into <target> as the object
# libraries <name>_plain and, on x86-64, <name>_vex: the same code once as
# it is and once with AVX2 (VEX encoding; the compiler's vectors of its
# own choosing 128 bits wide, as the source's), each with VANTO_PATH its
# namespace. Every file of an x86-64 build sees VANTO_VEX.
if(VANTO_X86_64)
  add_compile_definitions(VANTO_VEX)
endif()

function(vanto_twin name target scope)
  set(builds plain)
  if(VANTO_X86_64)
    list(APPEND builds vex)
  endif()
  foreach(path ${builds})
    add_library(${name}_${path} OBJECT ${ARGN})
    target_include_directories(${name}_${path} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name}_${path} PRIVATE vanto_warnings)
    target_compile_definitions(${name}_${path} PRIVATE VANTO_PATH=${path})
    target_sources(${target} ${scope} $<TARGET_OBJECTS:${name}_${path}>)
  endforeach()
  if(VANTO_X86_64)
    target_compile_options(${name}_vex PRIVATE -mavx2 -mprefer-vector-width=128)
  endif()
endfunction()
