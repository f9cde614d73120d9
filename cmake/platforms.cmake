# Reads the platform table, cmake/platforms.txt. Sets
#   VANTO_PLATFORM_PRESETS  the presets of all its rows;
#   VANTO_PLATFORM          the preset of this build's row (its system,
#                           processor and VANTO_FLOATSIZE);
#   VANTO_PLUGIN_SUFFIX     that row's file extension, with its dot.
set(table ${CMAKE_CURRENT_LIST_DIR}/platforms.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
file(STRINGS ${table} rows REGEX "^[^# ]")
set(VANTO_PLATFORM_PRESETS)
unset(VANTO_PLATFORM)
foreach(row IN LISTS rows)
  if(NOT row MATCHES "^([^ ]+) +([^ ]+) +([^ ]+) +([^ ]+) +([^ ]+) +([^ ]+) +[^ ]")
    message(FATAL_ERROR "cmake/platforms.txt: a row needs seven fields: ${row}")
  endif()
  set(preset ${CMAKE_MATCH_1})
  set(system ${CMAKE_MATCH_2})
  set(cpus ${CMAKE_MATCH_3})
  set(float ${CMAKE_MATCH_4})
  set(ext ${CMAKE_MATCH_5})
  list(APPEND VANTO_PLATFORM_PRESETS ${preset})
  if(system STREQUAL CMAKE_SYSTEM_NAME AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(${cpus})$"
     AND float EQUAL VANTO_FLOATSIZE)
    if(DEFINED VANTO_PLATFORM)
      message(FATAL_ERROR "cmake/platforms.txt: both ${VANTO_PLATFORM} and ${preset} match this build")
    endif()
    set(VANTO_PLATFORM ${preset})
    set(VANTO_PLUGIN_SUFFIX .${ext})
  endif()
endforeach()
if(NOT DEFINED VANTO_PLATFORM)
  message(FATAL_ERROR "cmake/platforms.txt has no row for ${CMAKE_SYSTEM_NAME} on "
    "${CMAKE_SYSTEM_PROCESSOR} with ${VANTO_FLOATSIZE}-bit samples")
endif()
